// Tells a screen reader what changed where no focus moves to say it: the
// page's one polite live region (#announcer, written in index.html).

let filling = 0;

export function announce(text) {
  const region = document.getElementById('announcer');
  if (!region) return;
  // The same words twice in a row are no change to the region, so it is
  // emptied first and filled in a task of its own.
  region.textContent = '';
  clearTimeout(filling);
  filling = setTimeout(() => {
    region.textContent = text;
  }, 0);
}
