// Card interactions: colour palette, folding, pointer rules, links and
// checkboxes. The board calls these hooks; the bodies are filled in with the
// card interaction work.

// Attaches the pointer, palette, link and checkbox handlers to a new card.
export function attachCardInteractions(_card) {}

// Subscribes to the host's link-menu answers.
export function setupLinkMenu() {}

// Closes every open palette; answers whether one was open.
export function closePalettes() {
  return false;
}

// Folds or unfolds a card's body (the caller saves the change).
export function toggleCollapsed(card) {
  const collapsed = card.meta.collapsed !== 'true';
  if (collapsed) card.meta.collapsed = 'true';
  else delete card.meta.collapsed;
  card.el.classList.toggle('collapsed', collapsed);
}
