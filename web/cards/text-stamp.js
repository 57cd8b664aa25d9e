// A short stamp of a card text: 32-bit FNV-1a of its UTF-8 bytes, as the
// host's notes/text_stamp.cpp computes it. A save or deletion names by it the
// text the page last had of the card, so that the host keeps a version it
// listed to the page that the page had not taken yet.

const OFFSET = 0x811c9dc5;
const PRIME = 0x01000193;

export function textStamp(text) {
  let hash = OFFSET;
  const add = (byte) => {
    hash = Math.imul(hash ^ byte, PRIME);
  };
  for (let i = 0; i < text.length; i++) {
    let code = text.charCodeAt(i);
    if (code >= 0xd800 && code < 0xe000) {
      const low = code < 0xdc00 && i + 1 < text.length ? text.charCodeAt(i + 1) : 0;
      if (low >= 0xdc00 && low < 0xe000) {
        code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
        i++;
      } else {
        code = 0xfffd;  // a lone surrogate goes out as the replacement character
      }
    }
    if (code < 0x80) {
      add(code);
    } else if (code < 0x800) {
      add(0xc0 | (code >> 6));
      add(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
      add(0xe0 | (code >> 12));
      add(0x80 | ((code >> 6) & 0x3f));
      add(0x80 | (code & 0x3f));
    } else {
      add(0xf0 | (code >> 18));
      add(0x80 | ((code >> 12) & 0x3f));
      add(0x80 | ((code >> 6) & 0x3f));
      add(0x80 | (code & 0x3f));
    }
  }
  return hash >>> 0;
}
