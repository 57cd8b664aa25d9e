// An order of things by their texts that a seed keeps from run to run: ids
// that the host makes at random and times of day (a conflict's, say) are
// left out of the comparison, and things whose texts are equal but for
// those keep the order they came in (the sort is stable), which the folder
// listing gives by creation, not by name.
const VARYING = /[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}|\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ/g;

export function inSteadyOrder(items, textOf) {
  const keyed = items.map((item) => [textOf(item).replace(VARYING, ''), item]);
  keyed.sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0));
  return keyed.map(([, item]) => item);
}
