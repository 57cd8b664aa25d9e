// Drag and drop of cards and rows. The board calls these hooks; the bodies
// are filled in with the drag and drop work.

// Makes a list container's cards reorderable by their heads.
export function attachListReorder(_container, _list) {}

// Lets rows of a card be dragged.
export function attachRowDrag(_card) {}

// The board's hook for a drag that rests over a tab.
export function setShowTab(_showTab) {}
