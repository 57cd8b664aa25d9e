// Tells a screen reader what changed where no focus moves to say it: the
// page's one polite live region (#announcer, written in index.html). In the
// host, WebKitGTK passes the region's changes on to assistive technology
// only now and then, so the host has its toolkit say the words; the region
// still holds them but is kept quiet there, so that nothing says them twice,
// unless the host has no way to say them.
import { host, inHost } from './host.js';

let filling = 0;
let hostSays = inHost;

export function announce(text) {
  const region = document.getElementById('announcer');
  if (!region) return;
  if (hostSays) {
    region.setAttribute('aria-live', 'off');
    host.announce(text).then((said) => {
      if (said) return;
      hostSays = false;
      region.setAttribute('aria-live', 'polite');
      announce(text);
    }, () => {});
  }
  // The same words twice in a row are no change to the region, so it is
  // emptied first and filled in a task of its own.
  region.textContent = '';
  clearTimeout(filling);
  filling = setTimeout(() => {
    region.textContent = text;
  }, 0);
}
