// The worker that runs one program: it loads the program's module, gives it the channel to the
// page (channel.js: keys, output, the interrupt notice), and reports how the run ended, once all
// its output is in the channel:
//   {type: "exit", status}       the program has ended with this status
//   {type: "failed", message}    the program could not be loaded or stopped without a status
import { ProgramSide } from "./channel.js";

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

async function run(program, buffer) {
  const post = (message, transfer) => self.postMessage(message, transfer || []);
  let instance = null;
  let ended = false;
  const finish = (message) => {
    if (ended) return;
    ended = true;
    post(message);
  };
  const module = {
    consoleIoChannel: new ProgramSide(buffer),
    locateFile: (path) => new URL(`programs/${path}`, import.meta.url).href,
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
    const factory = (await import(`./programs/${program}.js`)).default;
    await factory(module);
  } catch (error) {
    if (!isExit(error)) finish({ type: "failed", message: String(error && error.message || error) });
  }
}

self.onmessage = (event) => {
  const { program, buffer } = event.data;
  // A name of the page's list: it names a file beside the others, nothing else.
  if (!/^[a-z0-9_]+$/.test(program)) {
    self.postMessage({ type: "failed", message: `no program ${JSON.stringify(program)}` });
    return;
  }
  run(program, buffer);
};

// A program's exit can surface as a rejected promise of the glue; it has been reported already.
self.addEventListener("unhandledrejection", (event) => {
  if (isExit(event.reason)) event.preventDefault();
});
