// Two machines of one user, each running the program, their notes folders
// synced by Syncthing: what is typed on one shows on the other, and a
// conflict or a move racing an edit loses no words.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { waitFor } from './desktop.mjs';
import { settle, startMachines, wordMaker, wordsIn } from './machines.mjs';

// Every word of `words` in some card of the board, and in some file.
async function assertWordsKept(one, words, files) {
  const onBoard = new Set((await one.board()).flatMap((card) => [...wordsIn(card.text)]));
  const onDisk = new Set(Object.values(files).flatMap((text) => [...wordsIn(text)]));
  for (const word of words) {
    assert.ok(onBoard.has(word), `${word} is on the ${one.name}'s board`);
    assert.ok(onDisk.has(word), `${word} is in the ${one.name}'s files`);
  }
}

const fileHolding = async (one, word) =>
  waitFor(async () => Object.values(await one.files()).some((text) => wordsIn(text).has(word)), {
    message: `${word} saved on the ${one.name}`,
  });

describe('two machines synced by Syncthing', () => {
  let pair;
  let laptop;
  let desktop;
  const word = wordMaker();

  before(async () => {
    pair = await startMachines();
    [laptop, desktop] = pair.machines;
  });

  after(async () => {
    await pair?.stop();
  });

  // A card on both boards, made on the laptop: answers its id.
  async function sharedCard(title, words) {
    const id = await laptop.newCard();
    await laptop.type(id, 'title', title);
    await laptop.type(id, 'body', words.join(' '));
    await laptop.leave();
    await settle(pair);
    return id;
  }

  // With the link cut, a word typed into the card on each machine (and the
  // card then moved to list `moveTo` on the laptop, when given), each saved;
  // then the link is back. Answers both machines' files once settled.
  async function editApart(id, laptopWord, desktopWord, moveTo) {
    await pair.sync.pause();
    await laptop.type(id, 'body', ` ${laptopWord}`);
    await laptop.leave();
    if (moveTo) assert.ok(await laptop.moveCard(id, moveTo), 'the card moved on the laptop');
    await desktop.type(id, 'body', ` ${desktopWord}`);
    await desktop.leave();
    await fileHolding(laptop, laptopWord);
    await fileHolding(desktop, desktopWord);
    await pair.sync.resume();
    return settle(pair);
  }

  test('a card typed on one machine appears on the other board', async () => {
    const words = [word(), word()];
    const id = await sharedCard('Groceries', words);
    const card = (await desktop.board()).find((shown) => shown.id === id);
    assert.equal(card?.title, 'Groceries');
    assert.deepEqual([...wordsIn(card.text)].sort(), words.sort());
  });

  test('a conflict ends as two cards on both boards, each text intact, the same ids and files on both', async () => {
    const common = word();
    const id = await sharedCard('Plans', [common]);
    const [onLaptop, onDesktop] = [word(), word()];
    const [laptopFiles, desktopFiles] = await editApart(id, onLaptop, onDesktop);

    assert.deepEqual(laptopFiles, desktopFiles);
    const boards = [await laptop.board(), await desktop.board()];
    for (const cards of boards) {
      const versions = cards.filter((card) => wordsIn(card.text).has(common));
      const texts = versions.map((card) => [...wordsIn(card.text)].sort().join(' '));
      assert.deepEqual(texts.sort(), [[common, onLaptop].sort().join(' '), [common, onDesktop].sort().join(' ')].sort());
      assert.ok(cards.every((card) => card.mark === null));
      // The copy says what it is; the card it conflicts with keeps its id.
      const copy = versions.find((card) => card.id !== id);
      assert.match(copy?.note ?? '', /^Other version of "Plans", from a sync conflict on \d+ [A-Z][a-z]{2} \d\d:\d\d$/);
      assert.equal(versions.find((card) => card.id === id)?.note, null);
    }
    const ids = boards.map((cards) => cards.map((card) => card.id).sort());
    assert.deepEqual(ids[0], ids[1]);
  });

  test('a card moved and edited on one machine while edited on the other keeps every word', async () => {
    const common = word();
    const id = await sharedCard('Trip', [common]);
    const [beforeMove, onDesktop] = [word(), word()];
    const [laptopFiles, desktopFiles] = await editApart(id, beforeMove, onDesktop, 'someday');

    assert.deepEqual(laptopFiles, desktopFiles);
    await assertWordsKept(laptop, [common, beforeMove, onDesktop], laptopFiles);
    await assertWordsKept(desktop, [common, beforeMove, onDesktop], desktopFiles);
  });
});
