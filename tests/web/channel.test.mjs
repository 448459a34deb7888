// The channel between the page and the program's worker, both sides in one thread: the order of
// the bytes across the ends of the rings and across the wrap of the counters, what a read gives
// back for each event, and the room that holds up either side.
import assert from "node:assert/strict";
import { test } from "node:test";

import { PageSide, ProgramSide, RING_SIZE, WORD, createChannelBuffer } from "../../web/channel.js";

// Both sides of a fresh channel; `start` is where every counter starts.
function pair(start = 0) {
  const buffer = createChannelBuffer();
  const words = new Int32Array(buffer, 0, 8);
  for (const w of [WORD.HEAD, WORD.TAIL, WORD.OUT_HEAD, WORD.OUT_TAIL]) words[w] = start;
  return { buffer, page: new PageSide(buffer), program: new ProgramSide(buffer), words };
}

function readAll(program, room = 4096) {
  const heap = new Uint8Array(room);
  const n = program.read(heap, 0, room, 0);
  return n > 0 ? [...heap.subarray(0, n)] : n;
}

test("keys come out in order, in reads of at most the room given", () => {
  const { page, program } = pair();
  assert.equal(page.sendKeys(new Uint8Array([49, 50, 51, 13])).length, 0);
  assert.deepEqual(readAll(program, 3), [49, 50, 51]);
  assert.deepEqual(readAll(program, 3), [13]);
  assert.equal(readAll(program), 0, "nothing more: the moment's wait times out");
});

test("a full key ring gives back what did not fit, and takes it once there is room", () => {
  const { page, program } = pair();
  const keys = Uint8Array.from({ length: RING_SIZE + 10 }, (_, i) => i % 251);
  const rest = page.sendKeys(keys);
  assert.equal(rest.length, 10);
  const got = [];
  while (got.length < RING_SIZE) got.push(...readAll(program, 5000));
  assert.equal(page.sendKeys(rest).length, 0);
  got.push(...readAll(program));
  assert.deepEqual(got, [...keys]);
});

test("the counters wrap around the 32-bit range without losing a byte", () => {
  const { page, program, words } = pair(0x7ffffffa);
  page.sendKeys(new Uint8Array([1, 2, 3, 4, 5, 6, 7, 8, 9, 10]));
  assert.deepEqual(readAll(program), [1, 2, 3, 4, 5, 6, 7, 8, 9, 10]);
  program.write(new Uint8Array([11, 12, 13, 14, 15, 16, 17, 18]));
  const out = page.takeOutput();
  assert.deepEqual([...out.bytes], [11, 12, 13, 14, 15, 16, 17, 18]);
  assert.equal(page.takeOutput(), null);
  page.shown(out.upTo);
  assert.equal(words[WORD.OUT_TAIL], words[WORD.OUT_HEAD]);
});

test("the interrupt notice comes before waiting keys and stays for takeBreak; the end of input after them", () => {
  const { page, program } = pair();
  page.sendKeys(new Uint8Array([65]));
  page.interrupt();
  assert.equal(readAll(program), -2);
  assert.equal(readAll(program), -2, "a read does not clear the notice");
  assert.equal(program.takeBreak(), true);
  assert.equal(program.takeBreak(), false);
  page.endInput();
  assert.deepEqual(readAll(program), [65], "the keys typed before the end are still read");
  assert.equal(readAll(program), -1);
  page.sendKeys(new Uint8Array([66]));
  program.discardKeys();
  assert.equal(readAll(program), -1, "discarded keys are gone");
});

test("waiting for a key: only while the program reads without a time limit and all is shown", () => {
  const { page, program, words } = pair();
  assert.equal(page.waitingForKey(), false);
  words[WORD.WAITING] = 1; // as the program sets it before it blocks
  assert.equal(page.waitingForKey(), true);
  program.write(new Uint8Array([80]));
  assert.equal(page.waitingForKey(), false, "output not yet shown");
  const out = page.takeOutput();
  page.shown(out.upTo);
  assert.equal(page.waitingForKey(), true);
  page.sendKeys(new Uint8Array([13]));
  assert.equal(page.waitingForKey(), false, "a key not yet taken");
  words[WORD.WAITING] = 2; // waiting a moment for the rest of an escape sequence
  readAll(program);
  assert.equal(page.waitingForKey(), false);
});

test("output fills the ring exactly; the page takes it across the ring's end", () => {
  const { page, program } = pair();
  const first = Uint8Array.from({ length: RING_SIZE - 3 }, (_, i) => i & 0xff);
  program.write(first);
  const a = page.takeOutput();
  assert.deepEqual(a.bytes, first);
  page.shown(a.upTo);
  const second = Uint8Array.from({ length: RING_SIZE }, (_, i) => (i * 7) & 0xff);
  program.write(second); // exactly the ring's room: no wait
  const b = page.takeOutput();
  assert.deepEqual(b.bytes, second);
});

test("the terminal's width: 0 until the page sets it, then the latest it set", () => {
  const { page, program } = pair();
  assert.equal(program.columns(), 0);
  page.setColumns(80);
  assert.equal(program.columns(), 80);
  page.setColumns(37);
  assert.equal(program.columns(), 37);
});
