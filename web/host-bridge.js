// The page side of the host's command bridge: commands go out through the
// "driftpocket" script message handler, events come in through
// window.__driftpocket.dispatch. Only host.js loads this module.

const channel = window.webkit.messageHandlers.driftpocket;
const listeners = new Map();

window.__driftpocket = {
  dispatch(event, payload) {
    for (const callback of listeners.get(event) ?? []) {
      try {
        callback({ event, payload });
      } catch (error) {
        console.error(`${event} handler failed`, error);
      }
    }
  },
};

// The host answers with the JSON text of the value: one string crosses to
// the page, where a value would be built in the host's script engine, copied
// object by object and built again here (four times the time for a large
// card list). Its error text comes as a JSON string too, so that every
// character of it arrives; a rejection from the web view itself is plain text.
function errorText(error) {
  const text = typeof error === 'string' ? error : (error?.message ?? String(error));
  try {
    const parsed = JSON.parse(text);
    return typeof parsed === 'string' ? parsed : text;
  } catch {
    return text;
  }
}

// The call goes as its JSON text, made here: a value that cannot become JSON
// (a cycle, nesting deeper than the engine can follow) fails at once, where
// the web view, asked to copy it, would never answer.
export async function invoke(command, args) {
  let call;
  try {
    call = JSON.stringify({ command, args });
  } catch (error) {
    throw `cannot send ${command}: ${error?.message ?? error}`;
  }
  try {
    return JSON.parse(await channel.postMessage(call));
  } catch (error) {
    throw errorText(error);
  }
}

export function subscribe(event, callback) {
  if (!listeners.has(event)) listeners.set(event, []);
  listeners.get(event).push(callback);
}
