// The channel between the page and the program's worker, in one SharedArrayBuffer: a ring of key
// bytes that the page fills and the program empties, and a few words of state. The program
// blocks on it with Atomics.wait, so its reads wait as on a terminal while the page stays live;
// the page sets the interrupt notice and the end of input there even while the program computes.
// Its output goes the other way as messages (ProgramSide.write).

export const RING_SIZE = 1 << 16; // a power of two: the counters may wrap around

// The words, by index. HEAD and TAIL count the bytes put in and taken out since the start.
const HEAD = 0;
const TAIL = 1;
const BREAK = 2; // the interrupt notice
const ENDED = 3; // no more keys will come
const WAITING = 4; // the program waits for a key: 1 without time limit, 2 for a moment
const WAITS = 5; // how many times the program has started to wait without a time limit
const SIGNAL = 6; // changed by the page on every event, so that a waiting program wakes up
const WORDS = 8;

export function createChannelBuffer() {
  return new SharedArrayBuffer(WORDS * 4 + RING_SIZE);
}

function views(buffer) {
  return { words: new Int32Array(buffer, 0, WORDS), ring: new Uint8Array(buffer, WORDS * 4) };
}

export class PageSide {
  constructor(buffer) {
    ({ words: this.words, ring: this.ring } = views(buffer));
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

  // The program is blocked in a read without a time limit, and every key sent has been taken.
  waitingForKey() {
    const w = this.words;
    return Atomics.load(w, WAITING) === 1 && Atomics.load(w, HEAD) === Atomics.load(w, TAIL);
  }

  // How many times the program has started such a wait.
  waits() {
    return Atomics.load(this.words, WAITS);
  }
}

export class ProgramSide {
  // `post(message, transfer)` sends a message to the page.
  constructor(buffer, post) {
    ({ words: this.words, ring: this.ring } = views(buffer));
    this.post = post;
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
      if (waitMs < 0) {
        // The message follows every output message already posted, so the page knows that it
        // has all the output of this wait when the message arrives.
        const n = Atomics.add(w, WAITS, 1) + 1;
        Atomics.store(w, WAITING, 1);
        this.post({ type: "waiting", waits: n });
      } else {
        Atomics.store(w, WAITING, 2);
      }
      const woken = Atomics.wait(w, SIGNAL, signal, waitMs < 0 ? Infinity : waitMs);
      Atomics.store(w, WAITING, 0);
      if (woken === "timed-out") return 0;
    }
  }

  write(bytes) {
    this.post({ type: "output", bytes }, [bytes.buffer]);
  }

  takeBreak() {
    return Atomics.exchange(this.words, BREAK, 0) !== 0;
  }

  // The keys typed ahead are dropped, as the terminal driver drops them on the interrupt key.
  discardKeys() {
    Atomics.store(this.words, TAIL, Atomics.load(this.words, HEAD));
  }
}
