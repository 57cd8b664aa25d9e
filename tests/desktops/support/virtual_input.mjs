// The virtual_input helper (virtual_input.cpp) running in a Wayland session:
// each call sends one command and resolves once the compositor has it.
import { dirname, join } from 'node:path';
import { program, waitFor } from '../../e2e/desktop.mjs';

export const virtualInputHelper =
  process.env.DRIFTPOCKET_VIRTUAL_INPUT ?? join(dirname(program ?? '.'), '..', 'tests', 'virtual_input');

export async function startVirtualInput(session, helper, { width, height }) {
  const child = session.spawn(helper, [width, height], { stdio: ['pipe', 'pipe', 'pipe'] });
  await waitFor(() => {
    if (child.exitCode !== null) throw new Error(`virtual_input ended: ${child.output}`);
    return child.output.includes('ready\n');
  }, { message: 'virtual input' });
  let queue = Promise.resolve();
  let answered = child.output.split('\n').length - 1;
  const send = (line) =>
    (queue = queue.then(async () => {
      child.stdin.write(`${line}\n`);
      const wanted = ++answered;
      await waitFor(() => {
        if (child.exitCode !== null) throw new Error(`virtual_input ended: ${child.output}`);
        return child.output.split('\n').length - 1 >= wanted;
      }, { interval: 10, message: `virtual input: ${line}` });
      const answer = child.output.split('\n')[wanted - 1];
      if (answer !== 'ok') throw new Error(`virtual input: ${line}: ${answer}`);
    }));
  return {
    move: (x, y) => send(`move ${Math.round(x)} ${Math.round(y)}`),
    press: () => send('press'),
    release: () => send('release'),
    key: (name) => send(`key ${name}`),
    type: (text) => send(`type ${text}`),
  };
}
