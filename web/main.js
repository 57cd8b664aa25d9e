// Entry point of the page.
import { start } from './board.js';

start();
