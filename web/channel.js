// The channel between the page and the program's worker, in one SharedArrayBuffer: a ring of key
// bytes that the page fills and the program empties, a ring of output bytes the other way, and a
// few words of state. The program blocks on it with Atomics.wait, so its reads wait as on a
// terminal while the page stays live; the page sets the interrupt notice and the end of input
// there even while the program computes. A full output ring holds the program up until the page
// has shown what is in it, as a terminal holds up a program that writes faster than it shows.

export const RING_SIZE = 1 << 16; // a power of two: the counters may wrap around

// The words, by index. The heads and tails count the bytes put in and taken out since the start.
const HEAD = 0; // keys
const TAIL = 1;
const BREAK = 2; // the interrupt notice
const ENDED = 3; // no more keys will come
const WAITING = 4; // the program waits for a key: 1 without time limit, 2 for a moment
const SIGNAL = 5; // changed by the page on every event, so that a waiting program wakes up
const OUT_HEAD = 6; // output, put in by the program
const OUT_TAIL = 7; // output the page has shown
const COLUMNS = 8; // the terminal's width, set by the page; 0 until it has
const WORDS = 9;
export const WORD = { HEAD, TAIL, BREAK, ENDED, WAITING, SIGNAL, OUT_HEAD, OUT_TAIL, COLUMNS };

export function createChannelBuffer() {
  return new SharedArrayBuffer(WORDS * 4 + 2 * RING_SIZE);
}

function views(buffer) {
  return {
    words: new Int32Array(buffer, 0, WORDS),
    ring: new Uint8Array(buffer, WORDS * 4, RING_SIZE),
    out: new Uint8Array(buffer, WORDS * 4 + RING_SIZE, RING_SIZE),
  };
}

function copyOut(ring, from, count) {
  const bytes = new Uint8Array(count);
  for (let i = 0; i < count; i++) bytes[i] = ring[(from + i) & (RING_SIZE - 1)];
  return bytes;
}

export class PageSide {
  constructor(buffer) {
    ({ words: this.words, ring: this.ring, out: this.out } = views(buffer));
    this.taken = Atomics.load(this.words, OUT_HEAD); // output taken out of the ring
  }

  // Puts as many bytes as there is room for; gives back those that did not fit.
  sendKeys(bytes) {
    const w = this.words;
    const head = Atomics.load(w, HEAD);
    const room = RING_SIZE - ((head - Atomics.load(w, TAIL)) | 0);
    const n = Math.min(room, bytes.length);
    for (let i = 0; i < n; i++) this.ring[(head + i) & (RING_SIZE - 1)] = bytes[i];
    Atomics.store(w, HEAD, (head + n) | 0);
    if (n > 0) this.wake();
    return bytes.subarray(n);
  }

  // The terminal's width now: the program reads it before it shows its next output.
  setColumns(columns) {
    Atomics.store(this.words, COLUMNS, columns);
  }

  interrupt() {
    Atomics.store(this.words, BREAK, 1);
    this.wake();
  }

  endInput() {
    Atomics.store(this.words, ENDED, 1);
    this.wake();
  }

  wake() {
    Atomics.add(this.words, SIGNAL, 1);
    Atomics.notify(this.words, SIGNAL);
  }

  // The program is blocked in a read without a time limit, every key sent has been taken, and
  // all its output has been shown.
  waitingForKey() {
    const w = this.words;
    return (
      Atomics.load(w, WAITING) === 1 &&
      Atomics.load(w, HEAD) === Atomics.load(w, TAIL) &&
      Atomics.load(w, OUT_TAIL) === Atomics.load(w, OUT_HEAD)
    );
  }

  // The output that has come since the last call, or null when none has.
  takeOutput() {
    const head = Atomics.load(this.words, OUT_HEAD);
    const count = (head - this.taken) | 0;
    if (count === 0) return null;
    const bytes = copyOut(this.out, this.taken, count);
    this.taken = head;
    return { bytes, upTo: head };
  }

  // Waits until output comes (or `ms` pass). A browser without Atomics.waitAsync looks again
  // after a moment.
  async outputComing(ms) {
    if (typeof Atomics.waitAsync !== "function") {
      if (Atomics.load(this.words, OUT_HEAD) === this.taken) {
        await new Promise((resolve) => setTimeout(resolve, Math.min(ms, 10)));
      }
      return;
    }
    const wait = Atomics.waitAsync(this.words, OUT_HEAD, this.taken, ms);
    if (wait.async) await wait.value;
  }

  // The output up to `upTo` is on the screen: its room in the ring may be used again.
  shown(upTo) {
    Atomics.store(this.words, OUT_TAIL, upTo);
    this.wake();
  }
}

export class ProgramSide {
  constructor(buffer) {
    ({ words: this.words, ring: this.ring, out: this.out } = views(buffer));
  }

  // Waits for key bytes, copies at most `room` of them to heap[into...]; gives their count, or
  // 0 when `waitMs` (not negative) passed, -1 at the end of the input, -2 on the interrupt
  // notice, which stays set for takeBreak().
  read(heap, into, room, waitMs) {
    const w = this.words;
    for (;;) {
      const signal = Atomics.load(w, SIGNAL);
      if (Atomics.load(w, BREAK) !== 0) return -2;
      const tail = Atomics.load(w, TAIL);
      const waiting = (Atomics.load(w, HEAD) - tail) | 0;
      if (waiting > 0) {
        const n = Math.min(room, waiting);
        for (let i = 0; i < n; i++) heap[into + i] = this.ring[(tail + i) & (RING_SIZE - 1)];
        Atomics.store(w, TAIL, (tail + n) | 0);
        return n;
      }
      if (Atomics.load(w, ENDED) !== 0) return -1;
      Atomics.store(w, WAITING, waitMs < 0 ? 1 : 2);
      const woken = Atomics.wait(w, SIGNAL, signal, waitMs < 0 ? Infinity : waitMs);
      Atomics.store(w, WAITING, 0);
      if (woken === "timed-out") return 0;
    }
  }

  // Puts the bytes into the output ring, waiting for room as long as it takes.
  write(bytes) {
    const w = this.words;
    let done = 0;
    while (done < bytes.length) {
      const signal = Atomics.load(w, SIGNAL);
      const head = Atomics.load(w, OUT_HEAD);
      const room = RING_SIZE - ((head - Atomics.load(w, OUT_TAIL)) | 0);
      if (room === 0) {
        Atomics.wait(w, SIGNAL, signal);
        continue;
      }
      const n = Math.min(room, bytes.length - done);
      for (let i = 0; i < n; i++) this.out[(head + i) & (RING_SIZE - 1)] = bytes[done + i];
      done += n;
      Atomics.store(w, OUT_HEAD, (head + n) | 0);
      Atomics.notify(w, OUT_HEAD);
    }
  }

  takeBreak() {
    return Atomics.exchange(this.words, BREAK, 0) !== 0;
  }

  columns() {
    return Atomics.load(this.words, COLUMNS);
  }

  // The keys typed ahead are dropped, as the terminal driver drops them on the interrupt key.
  discardKeys() {
    Atomics.store(this.words, TAIL, Atomics.load(this.words, HEAD));
  }
}
