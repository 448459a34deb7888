// The worker that runs one program: it loads the program's module, gives it the channel to the
// page (channel.js: keys, output, the interrupt notice), and reports on the run:
//   {type: "threads", count}     the threads its synthesis runs on, before it starts
//   {type: "record", series, hasX, x, y, shown, csv}
//                                values of the run's record as the program hands them over, in
//                                batches: for each, its series' name, whether it has an x, x and
//                                y exactly (Float64Array), the digits its line showed, and csv,
//                                the rows of them all as the native --csv writes them; the
//                                values so far whenever the program reads a key
//   {type: "exit", status}       the program has ended with this status
//   {type: "failed", message}    the program could not be loaded or stopped without a status
// The last two once all its output is in the channel. It is started with
//   {program, threads, buffer}   a program of programs/ with the channel in shared memory and a
//                                pool of `threads` threads for it, or
//   {program}                    a program of programs/messages/, the channel in messages:
//                                {channel: ...} both ways, in order with the reports.
import { MessageProgramSide, ProgramSide } from "./channel.js";

// The traps of an integer division, which the processor reports natively as a division fault.
const DIVISION_TRAPS = /divide by zero|remainder by zero|divide result unrepresentable/i;

// The module offset of the innermost WebAssembly frame of a trap: "wasm-function[12]:0x1a2b".
export function trapOffset(stack) {
  const frame = /wasm-function\[\d+\]:0x([0-9a-f]+)/i.exec(String(stack || ""));
  return frame ? parseInt(frame[1], 16) : 0;
}

function isExit(thrown) {
  return thrown !== null && typeof thrown === "object" && thrown.name === "ExitStatus";
}

let messages = null; // the program's side of a channel in messages

// The values of the record not yet posted; posted when a batch is full, and before the end.
const BATCH = 8192;
export class RecordBatch {
  constructor(post) {
    this.post = post;
    this.clear();
  }

  clear() {
    this.count = 0;
    this.series = [];
    this.hasX = new Uint8Array(BATCH);
    this.x = new Float64Array(BATCH);
    this.y = new Float64Array(BATCH);
    this.shown = [];
    this.rows = [];
  }

  add(series, hasX, x, y, shown, row) {
    const i = this.count++;
    this.series.push(series);
    this.hasX[i] = hasX ? 1 : 0;
    this.x[i] = x;
    this.y[i] = y;
    this.shown.push(shown);
    this.rows.push(row);
    if (this.count === BATCH) this.flush();
  }

  flush() {
    if (this.count === 0) return;
    const n = this.count;
    const message = {
      type: "record",
      series: this.series,
      hasX: this.hasX.slice(0, n),
      x: this.x.slice(0, n),
      y: this.y.slice(0, n),
      shown: this.shown,
      csv: this.rows.join(""),
    };
    this.clear();
    this.post(message, [message.hasX.buffer, message.x.buffer, message.y.buffer]);
  }
}

async function run(program, threads, buffer) {
  const post = (message, transfer) => self.postMessage(message, transfer || []);
  const folder = buffer ? "programs" : "programs/messages";
  let channel;
  if (buffer) channel = new ProgramSide(buffer);
  else channel = messages = new MessageProgramSide((message) => post({ channel: message }));
  let instance = null;
  let ended = false;
  const record = new RecordBatch(post);
  const finish = (message) => {
    if (ended) return;
    ended = true;
    record.flush();
    post(message);
  };
  const module = {
    consoleIoChannel: channel,
    consoleIoRecord: {
      add: (...value) => { if (!ended) record.add(...value); },
      flush: () => record.flush(),
    },
    consoleIoThreads: threads, // the pool of the build with threads
    preRun: [() => { module.ENV.CONSOLE_IO_THREADS = String(threads); }],
    onRuntimeInitialized: () => post({ type: "threads", count: module._console_io_web_threads() }),
    locateFile: (path) => new URL(`${folder}/${path}`, import.meta.url).href,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    onExit: (status) => finish({ type: "exit", status }),
    // Called with the exit (to unwind the program's stack) and with anything else the program
    // threw, a trap among them, once its stack is gone.
    quit: (status, thrown) => {
      if (isExit(thrown)) throw thrown;
      const message = thrown && thrown.message ? thrown.message : String(thrown);
      if (DIVISION_TRAPS.test(message) && instance) {
        try {
          // The console's memory is still whole: the exit sequence runs as after a fault.
          instance._console_io_web_division_fault(trapOffset(thrown.stack));
        } catch (exit) {
          if (!isExit(exit)) finish({ type: "failed", message: String(exit) });
        }
        return;
      }
      finish({ type: "failed", message });
    },
  };
  // The module object itself is what the program's functions are called on.
  instance = module;
  try {
    const factory = (await import(`./${folder}/${program}.js`)).default;
    await factory(module);
  } catch (error) {
    if (!isExit(error)) finish({ type: "failed", message: String(error && error.message || error) });
  }
}

self.onmessage = (event) => {
  if (event.data.channel) {
    if (messages) messages.receive(event.data.channel);
    return;
  }
  const { program, buffer } = event.data;
  const threads = buffer ? Math.max(1, Math.min(256, Math.floor(Number(event.data.threads)) || 1)) : 1;
  // A name of the page's list: it names a file beside the others, nothing else.
  if (!/^[a-z0-9_]+$/.test(program)) {
    self.postMessage({ type: "failed", message: `no program ${JSON.stringify(program)}` });
    return;
  }
  run(program, threads, buffer);
};

// A program's exit can surface as a rejected promise of the glue; it has been reported already.
self.addEventListener("unhandledrejection", (event) => {
  if (isExit(event.reason)) event.preventDefault();
});
