// Runs in the page (its source is sent there): types `count` characters at
// the caret, one a frame, and answers each one's time from the typing to the
// layout of the change. The editor takes the character before the layout,
// either typing it itself or reading back, from its mutation observer, what
// the engine typed; the next frame comes before the next character, so each
// keystroke pays for its own frame.
export async function keystrokeTimes(count) {
  const times = [];
  for (let k = 0; k < count; k++) {
    const start = performance.now();
    document.execCommand('insertText', false, 'x');
    await Promise.resolve();
    void document.body.offsetHeight;
    times.push(performance.now() - start);
    await new Promise((resolve) => requestAnimationFrame(resolve));
  }
  return times;
}
