// The margin strips beside the column fade out towards the bar, so that the
// shadows of cards scrolled under it end softly instead of at the board's
// edge. At the top of the board nothing is under the bar, and the fade there
// changes no pixel by more than 1 %; but a masked board is drawn through an
// extra pass in each frame of an animation (about 0.1 s of CPU in the entry
// animation, with software OpenGL). So the mask is on only while the board
// is scrolled.
import { dom } from './page.js';

export function setupScrollEdge() {
  const board = dom.app;
  const update = () => board.classList.toggle('scrolled', board.scrollTop > 0);
  board.addEventListener('scroll', update, { passive: true });
  update();
}
