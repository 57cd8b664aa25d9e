// A card body is written back as it was read wherever the user left it alone:
// every top-level block keeps the exact text it was read from, and while the
// block is the same node (the editor keeps untouched nodes as they are), that
// text is written again byte for byte, blank lines between untouched blocks
// included. Only blocks the user changed go through the Markdown writer.

// Reads `markdown` with the editor's Markdown manager and notes, for every
// top-level token, the part of the text it came from and the top-level nodes
// it gave. Answers the document as JSON, the blocks as
// { from, to, first, last } (text offsets, node indexes; none when the
// reader's tokens do not cover the text exactly) and the top-level types.
export function readWithSources(manager, markdown) {
  const read = [];
  let topTokens = null;
  let depth = 0;
  let tokenDepth = 0;
  const { parseTokens, parseToken } = manager;
  // The manager reads the top level through these two steps; watching them
  // for this one call is the only way to learn which token gave which nodes.
  manager.parseTokens = function watchedTokens(tokens, ...rest) {
    if (depth === 0) topTokens = tokens;
    depth++;
    try {
      return parseTokens.call(this, tokens, ...rest);
    } finally {
      depth--;
    }
  };
  manager.parseToken = function watchedToken(token, ...rest) {
    const top = depth === 1 && tokenDepth === 0;
    tokenDepth++;
    try {
      const parsed = parseToken.call(this, token, ...rest);
      if (top) read.push({ length: (token.raw ?? '').length, nodes: parsed ? [parsed].flat() : [] });
      return parsed;
    } finally {
      tokenDepth--;
    }
  };
  let json;
  try {
    json = manager.parse(markdown);
  } finally {
    delete manager.parseTokens;
    delete manager.parseToken;
  }
  const content = json.content ?? [];
  return { json, blocks: blocksOf(markdown, topTokens ?? [], read, content), types: content.map((node) => node.type) };
}

function blocksOf(markdown, tokens, read, content) {
  const starts = [];
  let offset = 0;
  for (const token of tokens) {
    if (token.type !== 'space') starts.push(offset);
    offset += (token.raw ?? '').length;
  }
  if (offset !== markdown.length || starts.length !== read.length) return [];
  const indexOf = new Map(content.map((node, index) => [node, index]));
  const blocks = [];
  let next = 0;
  for (const [index, { length, nodes }] of read.entries()) {
    if (!nodes.length) continue;
    const first = indexOf.get(nodes[0]);
    const last = indexOf.get(nodes.at(-1));
    if (first === undefined || first < next || last !== first + nodes.length - 1) return [];
    const from = starts[index];
    const to = from + markdown.slice(from, from + length).trimEnd().length;
    // Blank lines and empty paragraphs in front of the first block belong to it.
    blocks.push(blocks.length ? { from, to, first, last } : { from: 0, to, first: 0, last });
    next = last + 1;
  }
  return blocks;
}

// The source text of a loaded document's blocks, for `withSources`. `read`
// is what readWithSources answered for `text`, the text the editor read;
// `body` the card body it stands for (they differ where a task card's body
// was prepared for the reader: then only a document of one block, the whole
// body, is known). Nothing is kept unless the document holds exactly the
// nodes read.
export function bodySources(doc, read, text, body) {
  let blocks = text === body ? read.blocks : [];
  if (text !== body && doc.childCount === 1) blocks = [{ from: 0, to: body.trimEnd().length, first: 0, last: 0 }];
  const types = [];
  doc.forEach((node) => types.push(node.type.name));
  if (text === body && types.join() !== read.types.join()) blocks = [];
  const indexOf = new WeakMap();
  const startingAt = new Map();
  doc.forEach((node, _offset, index) => indexOf.set(node, index));
  blocks.forEach((block, position) => startingAt.set(block.first, { ...block, position }));
  return { body, blocks, indexOf, startingAt };
}

// The document as JSON for the Markdown writer, every run of untouched
// blocks replaced by one raw block holding its source text.
export function withSources(doc, sources) {
  const { body, blocks, indexOf, startingAt } = sources;
  const children = [];
  doc.forEach((node) => children.push(node));
  const content = [];
  // Whether the children from `at` on are the original nodes first…last.
  const untouched = (at, first, last) => {
    for (let index = first; index <= last; index++) {
      if (indexOf.get(children[at + index - first]) !== index) return false;
    }
    return true;
  };
  let at = 0;
  while (at < children.length) {
    const block = startingAt.get(indexOf.get(children[at]));
    if (!block || !untouched(at, block.first, block.last)) {
      content.push(children[at].toJSON());
      at++;
      continue;
    }
    let last = block;
    at += block.last - block.first + 1;
    // The next block follows, with what lay between them (empty paragraphs).
    for (let next = blocks[last.position + 1]; next && untouched(at, last.last + 1, next.last); next = blocks[last.position + 1]) {
      at += next.last - last.last;
      last = { ...next, position: last.position + 1 };
    }
    content.push({ type: 'rawMarkdown', attrs: { text: body.slice(block.from, last.to) } });
  }
  return { type: 'doc', content };
}
