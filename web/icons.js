// The page's stroke icons: 24-unit grid, no fill, round caps and joins. The
// stylesheet sizes them and gives them their colour (currentColor), so these
// strings hold only the drawing. Put them in markup as `${icons.x}`. The two
// icons of every card are the stylesheet's own (`--icon-grip`, `--icon-cross`).

const svg = (cls, body) =>
  `<svg class="${cls}" viewBox="0 0 24 24" aria-hidden="true" focusable="false">${body}</svg>`;

export const icons = {
  back: svg('i-back', '<path d="M15 18l-6-6 6-6"/>'),
  search: svg('i-search', '<circle cx="11" cy="11" r="7"/><path d="M20 20l-4.2-4.2"/>'),
  close: svg('i-close', '<path d="M18 6L6 18M6 6l12 12"/>'),
  note: svg('i-note', '<rect x="4" y="4" width="16" height="16" rx="3"/><path d="M8 9h8M8 12.5h8M8 16h5"/>'),
  list: svg('i-list', '<rect x="4" y="4" width="16" height="16" rx="3"/><path d="M8.5 12.5l2.5 2.5 4.5-5"/>'),
  system: svg('i-system', '<rect x="3" y="4" width="18" height="12" rx="2"/><path d="M8 20h8M12 16v4"/>'),
  light: svg('i-light', '<circle cx="12" cy="12" r="4"/><path d="M12 2v2M12 20v2M4.9 4.9l1.4 1.4M17.7 17.7l1.4 1.4M2 12h2M20 12h2M4.9 19.1l1.4-1.4M17.7 6.3l1.4-1.4"/>'),
  dark: svg('i-dark', '<path d="M20 14.5A8 8 0 1 1 9.5 4a6.5 6.5 0 0 0 10.5 10.5z"/>'),
};

