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

// The same channel without shared memory, for a page that cannot share it: the keys, the
// interrupt notice, the end of input and the width go to the worker as messages, and the output
// and the program's waits come back so. Each side is given the function that posts to the other
// side, and is handed what comes from it through receive(). The program cannot block here: it
// sleeps through readLater() and writeLater() (web_terminal.js), which the worker's event loop
// settles as messages come. A write goes on without a pause while the page has shown all but
// RING_SIZE bytes of the output, and otherwise pauses, every YIELD_MS at most, until the page has
// answered a sync message: by then every message the page sent before it, an interrupt among
// them, has come in, while the program computes.
const YIELD_MS = 50;

export class MessagePageSide {
  constructor(post) {
    this.post = post;
    this.sent = 0; // key bytes sent
    this.taken = 0; // key bytes the program has taken, as it last said
    this.waiting = 0; // as WAITING above
    this.output = []; // output come and not taken
    this.received = 0; // output bytes come
    this.shownUpTo = 0;
    this.coming = null; // resolves outputComing()
  }

  receive(message) {
    if (message.sync !== undefined) this.post({ synced: message.sync });
    if (message.output) {
      this.output.push(message.output);
      this.received += message.output.length;
      if (this.coming) this.coming();
    }
    if (message.waiting !== undefined) {
      this.waiting = message.waiting;
      this.taken = message.taken;
    }
  }

  sendKeys(bytes) {
    if (bytes.length > 0) {
      this.post({ keys: bytes.slice() });
      this.sent += bytes.length;
    }
    return bytes.subarray(bytes.length);
  }

  setColumns(columns) {
    this.post({ columns });
  }

  interrupt() {
    this.post({ interrupt: true });
  }

  endInput() {
    this.post({ ended: true });
  }

  waitingForKey() {
    return this.waiting === 1 && this.taken === this.sent && this.shownUpTo === this.received;
  }

  takeOutput() {
    if (this.output.length === 0) return null;
    const count = this.output.reduce((n, piece) => n + piece.length, 0);
    const bytes = new Uint8Array(count);
    let at = 0;
    for (const piece of this.output) {
      bytes.set(piece, at);
      at += piece.length;
    }
    this.output = [];
    return { bytes, upTo: this.received };
  }

  async outputComing(ms) {
    if (this.output.length > 0) return;
    await new Promise((resolve) => {
      const timer = setTimeout(resolve, ms);
      this.coming = () => {
        clearTimeout(timer);
        resolve();
      };
    });
    this.coming = null;
  }

  shown(upTo) {
    this.shownUpTo = upTo;
    this.post({ shown: upTo });
  }
}

export class MessageProgramSide {
  constructor(post) {
    this.post = post;
    this.keys = []; // key bytes come and not taken, one by one
    this.taken = 0;
    this.interrupted = false;
    this.ended = false;
    this.width = 0;
    this.written = 0;
    this.shownUpTo = 0;
    this.lastPause = Date.now();
    this.syncs = 0; // sync messages sent
    this.synced = 0; // answered
    this.event = null; // wakes a sleeping read or write
  }

  receive(message) {
    if (message.keys) for (const b of message.keys) this.keys.push(b);
    if (message.interrupt) this.interrupted = true;
    if (message.ended) this.ended = true;
    if (message.columns !== undefined) this.width = message.columns;
    if (message.shown !== undefined) this.shownUpTo = message.shown;
    if (message.synced !== undefined) this.synced = message.synced;
    if (this.event) this.event();
  }

  // The next message, or `ms` (not negative) passing: true for a message.
  nextEvent(ms) {
    return new Promise((resolve) => {
      const timer = ms < 0 ? null : setTimeout(() => {
        this.event = null;
        resolve(false);
      }, ms);
      this.event = () => {
        clearTimeout(timer);
        this.event = null;
        resolve(true);
      };
    });
  }

  // As ProgramSide.read(), the keys given back rather than copied.
  async readLater(room, waitMs) {
    for (;;) {
      if (this.interrupted) return -2;
      if (this.keys.length > 0) {
        const got = Uint8Array.from(this.keys.splice(0, room));
        this.taken += got.length;
        return got;
      }
      if (this.ended) return -1;
      this.post({ waiting: waitMs < 0 ? 1 : 2, taken: this.taken });
      const came = await this.nextEvent(waitMs);
      this.post({ waiting: 0, taken: this.taken });
      if (!came) return 0;
    }
  }

  // Sends the bytes; gives a promise to sleep on, or null to go on at once.
  writeLater(bytes) {
    this.post({ output: bytes });
    this.written += bytes.length;
    const behind = () => this.written - this.shownUpTo > RING_SIZE;
    const now = Date.now();
    if (!behind() && now - this.lastPause < YIELD_MS) return null;
    this.lastPause = now;
    const sync = ++this.syncs;
    this.post({ sync });
    return (async () => {
      while ((this.synced < sync || behind()) && !this.interrupted) await this.nextEvent(-1);
      this.lastPause = Date.now();
    })();
  }

  takeBreak() {
    const was = this.interrupted;
    this.interrupted = false;
    return was;
  }

  columns() {
    return this.width;
  }

  discardKeys() {
    this.keys = [];
  }
}
