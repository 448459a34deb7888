// The channel between the page and the program's worker, both sides in one thread: the order of
// the bytes across the ends of the rings and across the wrap of the counters, what a read gives
// back for each event, and the room that holds up either side.
import assert from "node:assert/strict";
import { test } from "node:test";
import { Worker } from "node:worker_threads";

import {
  MessagePageSide,
  MessageProgramSide,
  PageSide,
  ProgramSide,
  RING_SIZE,
  WORD,
  createChannelBuffer,
} from "../../web/channel.js";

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
  // the first round crosses the wrap, the second starts from a counter that has wrapped
  for (const keys of [[1, 2, 3, 4, 5, 6, 7, 8, 9, 10], [21, 22, 23]]) {
    assert.equal(page.sendKeys(new Uint8Array(keys)).length, 0);
    assert.deepEqual(readAll(program), keys);
  }
  assert.ok(words[WORD.HEAD] < 0, "the key counters have wrapped");
  for (const bytes of [[11, 12, 13, 14, 15, 16, 17, 18], [31, 32, 33]]) {
    program.write(new Uint8Array(bytes));
    const out = page.takeOutput();
    assert.deepEqual([...out.bytes], bytes);
    assert.equal(page.takeOutput(), null);
    page.shown(out.upTo);
    assert.equal(words[WORD.OUT_TAIL], words[WORD.OUT_HEAD]);
  }
  assert.ok(words[WORD.OUT_HEAD] < 0, "the output counters have wrapped");
});

// Bytes for sendKeys() that run `meanwhile` when the page first reads one of them: between its
// reading of the key counter and its storing of the new one, where the program, on its own
// thread, may do anything.
function keysWhile(keys, meanwhile) {
  let done = false;
  const bytes = Uint8Array.from(keys);
  return new Proxy(bytes, {
    get(target, key) {
      if (key === "subarray") return target.subarray.bind(target);
      if (typeof key === "string" && /^[0-9]+$/.test(key) && !done) {
        done = true;
        meanwhile();
      }
      return target[key];
    },
  });
}

test("the keys typed ahead are dropped on the interrupt, also while the page is putting more", () => {
  const { page, program } = pair();
  page.sendKeys(new Uint8Array([65, 66])); // typed ahead while the program computes
  page.interrupt();
  const rest = page.sendKeys(keysWhile([67, 68], () => {
    assert.equal(readAll(program), -2);
    assert.equal(program.takeBreak(), true);
    program.discardKeys();
  }));
  assert.equal(rest.length, 0);
  assert.deepEqual(readAll(program), [67, 68], "only the keys put after the interrupt");
  assert.equal(readAll(program), 0);
});

// A program side on a thread of its own that writes `bytes` in one call and then says so;
// stop() ends the thread, also while it waits.
function writerThread(buffer, bytes) {
  const channel = new URL("../../web/channel.js", import.meta.url).href;
  const worker = new Worker(
    `const { workerData, parentPort } = require("node:worker_threads");
     import(workerData.channel).then(({ ProgramSide }) => {
       new ProgramSide(workerData.buffer).write(workerData.bytes);
       parentPort.postMessage("written");
     });`,
    { eval: true, workerData: { buffer, bytes, channel } },
  );
  const state = { written: false, stop: () => worker.terminate() };
  state.finished = new Promise((resolve, reject) => {
    worker.on("message", () => {
      state.written = true;
      resolve();
    });
    worker.on("error", reject);
  });
  return state;
}

test("a full output ring holds the program up until the page has shown what is in it", async () => {
  const { buffer, page, words } = pair();
  const bytes = Uint8Array.from({ length: RING_SIZE + 300 }, (_, i) => (i * 13 + (i >> 8)) & 0xff);
  const writer = writerThread(buffer, bytes);
  try {
    // Until the writer has either finished or is found waiting: a notify wakes it only while
    // it waits, and a woken writer with no room waits again.
    let held = false;
    while (!writer.written && !held) {
      held = Atomics.notify(words, WORD.SIGNAL) > 0;
      if (!held) await new Promise((resolve) => setTimeout(resolve, 0));
    }
    assert.equal(writer.written, false, "the writer went on over output not yet shown");
    const first = page.takeOutput();
    assert.deepEqual(first.bytes, bytes.subarray(0, RING_SIZE));
    page.shown(first.upTo);
    await writer.finished;
    const second = page.takeOutput();
    assert.deepEqual(second.bytes, bytes.subarray(RING_SIZE));
  } finally {
    await writer.stop();
  }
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

// The channel in messages: each side's posts reach the other after the current task, as a
// worker's messages do, through a structured clone.
function messagePair() {
  const sides = {};
  const deliver = (to) => (message) => setTimeout(() => sides[to].receive(structuredClone(message)), 0);
  sides.page = new MessagePageSide(deliver("program"));
  sides.program = new MessageProgramSide(deliver("page"));
  return sides;
}

// Waits until a condition holds, a task at a time.
async function until(condition) {
  while (!condition()) await new Promise((resolve) => setTimeout(resolve, 0));
}

test("in messages: keys in order in reads of at most the room, a moment's wait timing out, the notice, the end", async () => {
  const { page, program } = messagePair();
  page.sendKeys(new Uint8Array([49, 50, 51, 13]));
  assert.deepEqual([...(await program.readLater(3, -1))], [49, 50, 51]);
  assert.deepEqual([...(await program.readLater(3, -1))], [13]);
  assert.equal(await program.readLater(3, 5), 0, "no key within the moment");
  page.sendKeys(new Uint8Array([65]));
  page.interrupt();
  await until(() => program.interrupted);
  assert.equal(await program.readLater(8, -1), -2, "the notice before the waiting key");
  assert.equal(program.takeBreak(), true);
  assert.equal(program.takeBreak(), false);
  page.endInput();
  assert.deepEqual([...(await program.readLater(8, -1))], [65], "the keys before the end are still read");
  assert.equal(await program.readLater(8, -1), -1);
});

test("in messages: waiting for a key only once the program has taken every key sent and all is shown", async () => {
  const { page, program } = messagePair();
  const read = program.readLater(8, -1);
  await until(() => page.waiting === 1);
  assert.equal(page.waitingForKey(), true);
  page.sendKeys(new Uint8Array([55]));
  assert.equal(page.waitingForKey(), false, "a key not yet taken");
  assert.deepEqual([...(await read)], [55]);
  const echo = program.writeLater(new Uint8Array([55]));
  const next = (async () => {
    if (echo) await echo;
    return program.readLater(8, -1);
  })();
  await until(() => page.waiting === 1 && page.received === 1);
  assert.equal(page.waitingForKey(), false, "the echo not yet shown");
  page.shown(page.takeOutput().upTo);
  assert.equal(page.waitingForKey(), true);
  page.endInput();
  assert.equal(await next, -1);
});

test("in messages: a write pauses for the page's answer, with the interrupt sent before it come in", async () => {
  const { page, program } = messagePair();
  program.lastPause = 0; // long enough since the last pause
  page.interrupt(); // sent while the program computes
  const pause = program.writeLater(new Uint8Array([100]));
  assert.ok(pause, "a pause after computing");
  await pause;
  assert.equal(program.takeBreak(), true);
  await until(() => page.received === 1);
  assert.deepEqual([...page.takeOutput().bytes], [100]);
});

test("in messages: output more than a ring ahead of the screen holds the program up until shown", async () => {
  const { page, program } = messagePair();
  let resumed = false;
  const pause = program.writeLater(new Uint8Array(RING_SIZE + 1));
  assert.ok(pause);
  pause.then(() => {
    resumed = true;
  });
  await until(() => page.received === RING_SIZE + 1);
  for (let i = 0; i < 5; i++) await new Promise((resolve) => setTimeout(resolve, 0));
  assert.equal(resumed, false, "nothing shown yet");
  page.shown(page.takeOutput().upTo);
  await pause;
  assert.equal(resumed, true);
});
