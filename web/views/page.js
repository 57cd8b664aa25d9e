// The page skeleton written in index.html, and the way from an element back
// to its card record.
import { cardById } from '../cards/records.js';

const byId = (id) => document.getElementById(id);

export const dom = {
  get bar() { return byId('bar'); },
  get back() { return byId('back'); },
  get title() { return byId('title'); },
  get tabs() { return byId('tabs'); },
  get indicator() { return byId('tab-indicator'); },
  get search() { return byId('search'); },
  get actions() { return byId('actions'); },
  get searchButton() { return byId('search-btn'); },
  get addNote() { return byId('add-note'); },
  get addTasks() { return byId('add-tasks'); },
  get app() { return byId('app'); },
  get viewName() { return byId('view-name'); },
  get cards() { return byId('cards'); },
  get empty() { return byId('empty'); },
  get settings() { return byId('settings'); },
};

export const listContainer = (list) => byId(`list-${list}`);

export function cardOfElement(element) {
  const article = element?.closest?.('article.card[data-id]');
  const card = article && cardById(article.dataset.id);
  return card?.el === article ? card : null;
}
