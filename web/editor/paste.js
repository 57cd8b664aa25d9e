// Every paste goes through here: an address becomes a link, anything else
// becomes plain paragraphs (notes) or unchecked tasks (task cards). Pasted
// markup never reaches the document.
import { Fragment, Slice } from '@tiptap/pm/model';
import { TextSelection } from '@tiptap/pm/state';

const SKIPPED = new Set(['SCRIPT', 'STYLE', 'META', 'TITLE', 'HEAD']);
const BLOCKS = new Set([
  'P', 'DIV', 'LI', 'H1', 'H2', 'H3', 'H4', 'H5', 'H6', 'BLOCKQUOTE', 'PRE', 'TR', 'UL', 'OL',
  'TABLE', 'SECTION', 'ARTICLE', 'HEADER', 'FOOTER', 'DT', 'DD',
]);

export function htmlToLines(html) {
  const doc = new DOMParser().parseFromString(html, 'text/html');
  const blocks = [];
  let lines = [''];
  const append = (text) => {
    lines[lines.length - 1] += text;
  };
  const close = () => {
    const cleaned = lines.map((line) => line.replace(/\s+/g, ' ').trim());
    while (cleaned.length > 1 && !cleaned[cleaned.length - 1]) cleaned.pop();
    if (cleaned.some(Boolean)) blocks.push(cleaned);
    lines = [''];
  };
  const walk = (parent, inPre) => {
    for (const node of parent.childNodes) {
      if (node.nodeType === Node.TEXT_NODE) {
        if (!inPre) append(node.data);
        else
          node.data.split('\n').forEach((part, index) => {
            if (index) lines.push('');
            append(part);
          });
        continue;
      }
      if (node.nodeType !== Node.ELEMENT_NODE || SKIPPED.has(node.tagName)) continue;
      if (node.tagName === 'BR') {
        lines.push('');
        continue;
      }
      if ((node.tagName === 'TD' || node.tagName === 'TH') && node.previousElementSibling) append(' ');
      const block = BLOCKS.has(node.tagName);
      if (block) close();
      walk(node, inPre || node.tagName === 'PRE');
      if (block) close();
    }
  };
  if (doc.body) walk(doc.body, false);
  close();
  return blocks;
}

export function linkAddress(text) {
  if (/^(https?:\/\/|mailto:)\S+$/i.test(text)) return text;
  if (/^www\.\S+\.\S+$/i.test(text)) return `https://${text}`;
  return null;
}

function pastedBlocks(data, plain, kind) {
  const html = data.getData('text/html');
  if (html) return htmlToLines(html);
  if (kind === 'tasks') return plain.split('\n').filter((line) => line.trim()).map((line) => [line]);
  const trimmed = plain.replace(/\n+$/, '');
  return trimmed ? trimmed.split(/\n{2,}/).map((block) => block.split('\n')) : [];
}

function blocksSlice(schema, blocks, kind) {
  const { paragraph, taskItem, hardBreak, text } = {
    paragraph: schema.nodes.paragraph,
    taskItem: schema.nodes.taskItem,
    hardBreak: schema.nodes.hardBreak,
    text: (value) => (value ? [schema.text(value)] : []),
  };
  if (kind === 'tasks') {
    const items = blocks.map((lines) =>
      taskItem.create({ checked: false }, lines.map((line) => paragraph.create(null, text(line)))),
    );
    return new Slice(Fragment.from(items), 2, 2);
  }
  const paragraphs = blocks.map((lines) =>
    paragraph.create(
      null,
      lines.flatMap((line, index) => [...(index ? [hardBreak.create()] : []), ...text(line)]),
    ),
  );
  return new Slice(Fragment.from(paragraphs), 1, 1);
}

export function handlePaste(view, event, kind) {
  const data = event.clipboardData;
  if (!data) return true;
  const uri =
    data
      .getData('text/uri-list')
      .split(/\r?\n/)
      .find((line) => line && !line.startsWith('#')) ?? '';
  const plain = (data.getData('text/plain') || uri).replace(/\r\n?/g, '\n');
  const content = (uri || plain).trim();
  const address = linkAddress(content);
  const { state } = view;
  const { selection, schema } = state;
  const link = schema.marks.link;
  const { $from, $to } = selection;
  let tr = state.tr;

  if (address && link && !selection.empty && $from.sameParent($to) && $from.parent.isTextblock) {
    tr.addMark(selection.from, selection.to, link.create({ href: address }));
    tr.setSelection(TextSelection.create(tr.doc, selection.to)).removeStoredMark(link);
    view.dispatch(tr);
    return true;
  }
  if (!plain) return true;
  if (address && link) {
    tr.replaceSelectionWith(schema.text(content, [link.create({ href: address })]), false);
    view.dispatch(tr.removeStoredMark(link).scrollIntoView());
    return true;
  }
  const blocks = pastedBlocks(data, plain, kind);
  if (!blocks.length) return true;
  if (blocks.length === 1 && blocks[0].length === 1) tr = tr.insertText(blocks[0][0]);
  else tr = tr.replaceSelection(blocksSlice(schema, blocks, kind));
  view.dispatch(tr.scrollIntoView());
  return true;
}
