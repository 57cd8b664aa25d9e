// The count of open tasks in the list `today`, which the host shows beside
// its status item. It is sent only when it changed.
import { host } from '../host.js';
import { EMPTY_TASK_MARKER, markEmptyTasks } from '../card-format.js';
import { allCards } from './records.js';

const OPEN_TASKS_MS = 150;
const OPEN_TASK_LINE = /^[-*+] \[ \] (.*)$/;

let lastSent = -1;
let timer = null;

// Documents do not change, so each is counted once: a keystroke recounts
// only the card it changed.
const counted = new WeakMap();

function openTasksInDocument(doc) {
  let count = counted.get(doc);
  if (count !== undefined) return count;
  count = 0;
  doc.descendants((node) => {
    if (node.type.name !== 'taskItem') return true;
    if (!node.attrs.checked && node.textContent.trim()) count++;
    return false;
  });
  counted.set(doc, count);
  return count;
}

// The same count for a task card whose editor is not built yet.
function openTasksInMarkdown(body) {
  return markEmptyTasks(body)
    .split('\n')
    .filter((line) => {
      const text = OPEN_TASK_LINE.exec(line)?.[1].trim();
      return text && text !== EMPTY_TASK_MARKER;
    }).length;
}

export function countOpenTasks() {
  let count = 0;
  for (const card of allCards()) {
    if (card.kind !== 'tasks' || card.list !== 'today') continue;
    const doc = card.liveEditor?.state.doc ?? card.bodyDoc;
    count += doc ? openTasksInDocument(doc) : openTasksInMarkdown(card.pendingBody);
  }
  return count;
}

export function scheduleOpenTaskCount() {
  clearTimeout(timer);
  timer = setTimeout(() => {
    const count = countOpenTasks();
    if (count === lastSent) return;
    lastSent = count;
    host.setOpenTasks(count).catch(() => {});
  }, OPEN_TASKS_MS);
}
