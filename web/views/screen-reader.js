// While a screen reader runs, every drawn card is laid out, in sight or
// not: WebKit gives assistive technology no text, and no name taken from
// text, for content it skips (the stylesheet's content-visibility, which
// spares the board the work of cards out of sight).
export function followScreenReader(running) {
  document.body.classList.toggle('screen-reader', running === true);
}
