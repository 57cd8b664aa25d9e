// The card text: optional front matter, a "#" title line and a Markdown body.
// Everything here is a pure text function except serializeCard (reads a card
// record) and the empty-task marker removal (changes an editor's or a
// transform's document).

export const cardColors = [
  { name: 'rose', pastel: '#F4A6B8', ink: '#E11D48' },
  { name: 'peach', pastel: '#FFBE98', ink: '#EA580C' },
  { name: 'butter', pastel: '#F6DE8D', ink: '#D4A106' },
  { name: 'mint', pastel: '#A6E3C8', ink: '#16A34A' },
  { name: 'sky', pastel: '#9DCCF0', ink: '#0284C7' },
  { name: 'indigo', pastel: '#AEB6F7', ink: '#4F46E5' },
  { name: 'lavender', pastel: '#D7B4F3', ink: '#9333EA' },
];

export function isCardColor(name) {
  return cardColors.some((color) => color.name === name);
}

// Stands in for the text of an empty task while a task card loads: the
// Markdown reader does not accept "- [ ]" alone as a task item.
export const EMPTY_TASK_MARKER = 'driftpocket-empty-task';

const FRONT_MATTER = /^---\n([\s\S]*?)\n---(?:\n|$)/;
const KEY_LINE = /^([\w-]+):\s*(.*)$/;
const TITLE_LINE = /^# ?([^\n]*)(?:\n|$)/;
const TASK_LINE = /^\s*[-*+] \[[ xX]\]/;
const FIRST_FILLED_LINE = /^.*\S.*$/m;
const EMPTY_TASK_LINE = /^(\s*)([-*+]) \\?\[([ xX]?)\\?\]\s*$/;
const INDENTED_TASK_LINE = /^[ \t]+(?=[-*+] \[[ xX]\])/;

export function parseCard(text) {
  let rest = String(text).replace(/\r\n?/g, '\n');
  // Null prototype: a key such as "__proto__" is an ordinary key here.
  const meta = Object.create(null);
  const front = [];
  const block = FRONT_MATTER.exec(rest);
  if (block) {
    for (const line of block[1].split('\n')) {
      front.push(line);
      const key = KEY_LINE.exec(line);
      if (key) meta[key[1]] = key[2].trim();
    }
    rest = rest.slice(block[0].length);
  }
  const titleLine = TITLE_LINE.exec(rest);
  if (!titleLine) return { meta, front, title: '', body: rest };
  return {
    meta,
    front,
    title: titleLine[1].trim(),
    body: rest.slice(titleLine[0].length).replace(/^\n+/, ''),
  };
}

export function serializeFrontMatter({ front, meta }) {
  const lines = [];
  const written = new Set();
  for (const line of front) {
    const key = KEY_LINE.exec(line);
    if (!key) {
      lines.push(line);
      continue;
    }
    const name = key[1];
    if (!Object.hasOwn(meta, name)) continue;
    lines.push(meta[name] === key[2].trim() ? line : `${name}: ${meta[name]}`);
    written.add(name);
  }
  for (const name of Object.keys(meta)) {
    if (!written.has(name)) lines.push(`${name}: ${meta[name]}`);
  }
  if (!lines.some((line) => line.trim())) return '';
  return `---\n${lines.join('\n')}\n---\n`;
}

// The editor writes empty paragraphs as "&nbsp;" lines; a body made of
// nothing else is empty.
function isBlankMarkdown(markdown) {
  return !markdown.replace(/&nbsp;|\u00a0/g, '').trim();
}

// The whole card text from its parts; serializeCard feeds it from the page.
export function cardText({ front, meta, kind, title, markdown }) {
  let body = markdown.trimEnd();
  if (isBlankMarkdown(body)) body = '';
  if (kind === 'tasks' && !body) body = '- [ ]';
  const head = serializeFrontMatter({ front, meta }) + `# ${title}`.trimEnd();
  return body ? `${head}\n\n${body}` : head;
}

export function serializeCard(card) {
  return cardText({
    front: card.front,
    meta: card.meta,
    kind: card.kind,
    title: card.title.textContent,
    // A card whose editor is not built yet still holds its body as stored.
    markdown: card.pendingBody ?? card.editor.getMarkdown(),
  });
}

function isTaskLine(line) {
  return TASK_LINE.test(line) || EMPTY_TASK_LINE.test(line);
}

export function detectKind(body) {
  // Most notes tell at their first line; only a task card is read through.
  const first = FIRST_FILLED_LINE.exec(body)?.[0];
  if (!first || !isTaskLine(first)) return 'note';
  const lines = body.split('\n').filter((line) => line.trim());
  return lines.every((line) => isTaskLine(line) || /^\s/.test(line)) ? 'tasks' : 'note';
}

export function markEmptyTasks(body) {
  const lines = body.split('\n').map((line) => {
    const empty = EMPTY_TASK_LINE.exec(line);
    if (empty) {
      const box = empty[3].trim() ? '[x]' : '[ ]';
      line = `${empty[1]}${empty[2]} ${box} ${EMPTY_TASK_MARKER}`;
    }
    return line.replace(INDENTED_TASK_LINE, '');
  });
  const kept = [];
  for (const line of lines) {
    if (TASK_LINE.test(line)) {
      while (kept.length && !kept[kept.length - 1].trim()) kept.pop();
    }
    kept.push(line);
  }
  return kept.join('\n');
}

// Deletes the markers from a transform (an editor's transaction or a plain
// transform of a document); answers whether there were any.
export function deleteEmptyTaskMarkers(transform) {
  const ranges = [];
  transform.doc.descendants((node, pos) => {
    if (node.isText && node.text === EMPTY_TASK_MARKER) ranges.push([pos, pos + node.nodeSize]);
  });
  for (const [from, to] of ranges.reverse()) transform.delete(from, to);
  return ranges.length > 0;
}

export function removeEmptyTaskMarkers(editor) {
  const { state, view } = editor;
  const tr = state.tr;
  if (!deleteEmptyTaskMarkers(tr)) return;
  tr.setMeta('addToHistory', false).setMeta('preventUpdate', true);
  view.dispatch(tr);
}

// Block markers a paragraph line must not start with, tried in order.
const BLOCK_MARKERS = [
  /^(\s*)(#{1,6})(?=\s|$)/,
  /^(\s*)([-+*])(?=\s|$)/,
  /^(\s*)(>)/,
  /^(\s*)(`{3,})/,
  /^(\s*)(~{3,})/,
  /^(\s*)((?:[-*_=]\s*){3,})$/,
  /^(\s*)(=+\s*)$/,
  /^(\s*)(-{2,}\s*)$/,
];
const ORDERED_MARKER = /^(\s*\d{1,9})([.)])(?=\s|$)/;

function escapeLine(line) {
  const marker = BLOCK_MARKERS.find((pattern) => pattern.test(line));
  if (marker) line = line.replace(marker, '$1\\$2');
  line = line.replace(ORDERED_MARKER, '$1\\$2');
  return line.replace(/^[ \t]/, '\u00a0');
}

export function escapeParagraphText(markdown) {
  return markdown.split('\n').map(escapeLine).join('\n');
}
