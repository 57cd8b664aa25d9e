// Small readers shared by the page tests.

// The cards the browser fallback keeps in localStorage.
export const storedNotes = (page) => page.evaluate(() => JSON.parse(localStorage.getItem('notes') ?? '[]'));

// Waits until the stored card with that id holds exactly this text (null:
// until no such card is stored).
export async function waitForStored(page, id, content) {
  await page.waitForFunction(
    ([wanted, text]) => {
      const note = JSON.parse(localStorage.getItem('notes') ?? '[]').find((stored) => stored.id === wanted);
      return text === null ? !note : note?.content === text;
    },
    [id, content],
  );
}

export const card = (id) => `article[data-id="${id}"]`;
export const titleOf = (id) => `${card(id)} .card-title`;
export const editorOf = (id) => `${card(id)} .ProseMirror`;

// The recorded bridge calls of one command.
export const callsOf = (page, command) =>
  page.evaluate((name) => window.__calls.filter((call) => call.command === name), command);

// Lets the page take in what the last keys did to the text selection (the
// browser reports selection changes to the editor asynchronously).
export const settle = (page) =>
  page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));

// Pastes clipboard data (type → text) into the focused element.
export async function paste(page, data) {
  await settle(page);
  return page.evaluate((items) => {
    const transfer = new DataTransfer();
    for (const [type, value] of Object.entries(items)) transfer.setData(type, value);
    document.activeElement.dispatchEvent(
      new ClipboardEvent('paste', { clipboardData: transfer, bubbles: true, cancelable: true }),
    );
  }, data);
}
