// Words that the sync tests type and write: each made once, in letters that
// Markdown leaves alone, and found again in any card text.
const LETTERS = 'bcdfghjklmnpqrstvwxz';
export const WORD = /\bq[bcdfghjklmnpqrstvwxz]{6}\b/g;

// Makes words one after another from `start` on; a different start gives
// words no other start gives within its first million.
export function wordMaker(start = 0) {
  let next = start;
  return () => {
    let word = '';
    for (let n = next++, i = 0; i < 6; i++, n = Math.floor(n / LETTERS.length)) word = LETTERS[n % LETTERS.length] + word;
    return `q${word}`;
  };
}

export const wordsIn = (text) => new Set(text.match(WORD) ?? []);

// A card file's text without its front matter: what a board shows of it.
export const shownPart = (text) => text.replace(/^---\n[\s\S]*?\n---(?:\n|$)/, '');
