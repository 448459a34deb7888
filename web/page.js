// The page: a choice of program, the terminal widget, and the plot of a run when it ends. The
// program runs in a worker (program_worker.js) over the channel of channel.js; this side sends
// the widget's keys, shows the program's output, and keeps that output as the transcript.
//
// For tests and scripts, window.consoleIoPage tells the state of the run:
//   program          the program's name
//   waitingForKey    the program waits for a key, and all it has written is on the screen
//   exitStatus       its exit status once it has ended, null before (and after a failure)
//   failure          why a run stopped without a status, null otherwise
//   output           its output so far: the bytes the native program writes, as UTF-8 text
//   plotShown        the plot of the ended run is drawn
//   values           the values of the run's record the page has been given so far
//   copied           the text the interrupt key last copied from the terminal's selection
//   unknownProgram   the name of ?program= when it names no program (nothing runs then)
//   firstPromptMs    milliseconds from the page's start to the first wait for a key
//   threads          the threads its synthesis runs on, as the program says; null before
//   typedLines       the lines typed so far (each line's keys, without its Enter)
//   sharedMemory     whether the page shares memory with the program's worker
// and run(name), type(keys), interrupt(), endInput() act on it; csv() gives the run's record as
// the CSV of the native --csv, svg() its picture (downloaded as SVG and PNG); link() gives the
// address that opens the program and types the same lines again (?program=NAME&answers=LINES,
// the lines separated by line feeds, URL-encoded as a query is); screen() tells what the widget
// shows: the rows of its last screenful, where the cursor is, as text (trailing blanks dropped),
// its width and the cursor's place in those rows.
import { Terminal } from "./vendor/xterm.mjs";
import { FitAddon } from "./vendor/addon-fit.mjs";
import { MessagePageSide, PageSide, createChannelBuffer } from "./channel.js";
import { isolate } from "./isolation.js";
import { pictureOf, svgOf } from "./picture.js";
import { RunRecord } from "./record.js";
import { PROGRAMS, REPORT_ENDS } from "./reports.js";
import { TEXTS } from "./texts.js";

const INTERRUPT_KEY = 0x03; // Ctrl-C, the terminal's interrupt character

const select = document.getElementById("program");
const stateText = document.getElementById("state");
const plot = document.getElementById("plot");

const terminal = new Terminal({
  fontFamily: '"DejaVu Sans Mono", "Liberation Mono", "Noto Sans Mono", Menlo, Consolas, monospace',
  fontSize: window.innerWidth < 500 ? 12 : 15, // a phone keeps most lines whole
  scrollback: 10000,
  cursorBlink: true,
});
const fit = new FitAddon();
terminal.loadAddon(fit);
terminal.open(document.getElementById("terminal"));
fit.fit();

const encoder = new TextEncoder();
let run = null; // the current run

// The threads a synthesis may run on: ?threads=N, or every core the browser tells of.
const askedThreads = Number(new URLSearchParams(location.search).get("threads"));
const THREADS = Number.isInteger(askedThreads) && askedThreads >= 1 ? Math.min(askedThreads, 256)
  : Math.max(1, navigator.hardwareConcurrency || 1);

class Run {
  // `answers`: lines to type, each once the program waits for a key, as a user would.
  constructor(program, answers = []) {
    this.program = program;
    this.answers = answers.slice();
    this.typed = ""; // every key sent to the program, as the widget gives them
    this.offered = false; // the offer to run again has been shown
    this.ignored = false; // a key has come after the end
    this.notice = null; // what the status line says of the page's own doing, until the next key
    this.worker = new Worker(new URL("program_worker.js", import.meta.url), { type: "module" });
    if (shared) {
      this.buffer = createChannelBuffer();
      this.channel = new PageSide(this.buffer);
    } else {
      this.buffer = null;
      this.channel = new MessagePageSide((message) => this.worker.postMessage({ channel: message }));
    }
    this.chunks = [];
    this.decoder = new TextDecoder("utf-8");
    this.text = "";
    this.keys = new Uint8Array(0); // keys that did not fit into the channel yet
    this.pendingWrites = 0;
    this.exitStatus = null;
    this.failure = null;
    this.ended = false;
    this.plotShown = false;
    this.record = new RunRecord(); // the values the program hands over as it runs
    this.firstPromptMs = null;
    this.threads = null;
    this.worker.onmessage = (event) => this.receive(event.data);
    this.worker.onerror = (event) => this.end({ type: "failed", message: event.message });
    this.worker.postMessage(shared ? { program, threads: THREADS, buffer: this.buffer } : { program });
    this.channel.setColumns(terminal.cols); // after the start: as a message, it needs the channel
    this.retry = setInterval(() => {
      this.sendKeys(new Uint8Array(0));
      this.settle();
    }, 20);
    this.pump();
  }

  receive(message) {
    if (message.channel) {
      this.channel.receive(message.channel);
      if (message.channel.waiting !== undefined) this.settle();
    } else if (message.type === "record") {
      this.record.add(message);
    } else if (message.type === "threads") {
      this.threads = message.count;
      showState();
    } else {
      this.end(message);
    }
  }

  // The program's output to the screen as it comes, in pieces as large as have come meanwhile.
  async pump() {
    while (!this.ended) {
      await this.channel.outputComing(250);
      if (!this.ended) this.takeOutput();
    }
  }

  takeOutput() {
    const taken = this.channel.takeOutput();
    if (!taken) return;
    this.chunks.push(taken.bytes);
    this.text += this.decoder.decode(taken.bytes, { stream: true });
    this.show(taken.bytes, () => this.channel.shown(taken.upTo));
  }

  show(data, then) {
    this.pendingWrites++;
    terminal.write(data, () => {
      this.pendingWrites--;
      if (then) then();
      this.settle();
    });
  }

  // The first time anyone sees the program waiting is its first prompt: a test that has seen
  // the wait reads firstPromptMs at once, before the next settle().
  get waitingForKey() {
    const waiting = !this.ended && this.pendingWrites === 0 && this.keys.length === 0 && this.channel.waitingForKey();
    if (waiting && this.firstPromptMs === null) this.firstPromptMs = performance.now();
    return waiting;
  }

  settle() {
    if (this.answers.length > 0 && this.waitingForKey) this.type(`${this.answers.shift()}\r`);
    showState();
  }

  // The lines typed so far, each ended by Enter.
  get typedLines() {
    const lines = this.typed.split("\r");
    lines.pop(); // what follows the last Enter is not a line yet
    return lines;
  }

  sendKeys(bytes) {
    if (this.ended) return;
    const all = new Uint8Array(this.keys.length + bytes.length);
    all.set(this.keys);
    all.set(bytes, this.keys.length);
    this.keys = all.length ? this.channel.sendKeys(all).slice() : all;
  }

  // What the widget sends for the keys: the interrupt key becomes the notice, as a terminal
  // driver makes a signal of it, and the keys typed behind it are dropped with it.
  type(data) {
    if (this.ended) {
      this.afterEnd(data);
      return;
    }
    this.typed += data;
    this.notice = null;
    const bytes = encoder.encode(data);
    const stop = bytes.indexOf(INTERRUPT_KEY);
    if (stop < 0) {
      this.sendKeys(bytes);
      return;
    }
    this.sendKeys(bytes.subarray(0, stop));
    this.interrupt();
  }

  // A key after the end: Enter runs the program again; any other is shown as not taken, with
  // the offer, once, on the screen.
  afterEnd(data) {
    if (data.includes("\r")) {
      start(this.program);
      return;
    }
    this.ignored = true;
    if (!this.offered) {
      this.offered = true;
      this.show(`\x1b[2m${TEXTS.endedRunAgain}\x1b[0m\r\n`);
    }
    showState();
  }

  interrupt() {
    if (!this.ended) this.channel.interrupt();
  }

  endInput() {
    if (!this.ended) this.channel.endInput();
  }

  end(message) {
    if (this.ended) return;
    this.takeOutput(); // the worker has put all of it into the channel before it reports
    this.ended = true;
    clearInterval(this.retry);
    this.text += this.decoder.decode();
    this.worker.terminate();
    const note =
      message.type === "exit"
        ? TEXTS.programEnded(message.status)
        : TEXTS.programFailed(message.message);
    // On a line of its own, after all the output is on the screen.
    const fresh = terminal.buffer.active.cursorX === 0 ? "" : "\r\n";
    this.show(`${fresh}\x1b[2m${note}\x1b[0m\r\n`);
    if (message.type === "exit") this.exitStatus = message.status;
    else this.failure = message.message;
    drawPlot(this);
    showState();
  }

  stop() {
    this.ended = true;
    clearInterval(this.retry);
    this.worker.terminate();
  }
}

function showState() {
  if (!run) return;
  let text = `${run.program}: `;
  if (run.exitStatus !== null) text += TEXTS.endedWithStatus(run.exitStatus);
  else if (run.failure !== null) text += TEXTS.failed;
  else if (run.waitingForKey) text += TEXTS.waitingForKey;
  else text += TEXTS.running;
  if (run.ignored) text += ` · ${TEXTS.keyIgnored}`;
  if (!shared) text += ` · ${TEXTS.noSharedMemory}`;
  else if (run.threads !== null) text += ` · ${TEXTS.threads(run.threads)}`;
  stateText.textContent = run.notice || text;
}

function clearPlot() {
  plot.replaceChildren();
  plot.hidden = true;
}

// The picture of a run from its record, by its report's layout; null when it has no values.
function pictureOfRun(ended) {
  const status = ended.exitStatus;
  const picture = pictureOf(ended.program, ended.record, PROGRAMS, { status, ends: REPORT_ENDS });
  if (!picture || picture.panels.every((p) => p.x.length === 0)) return null;
  return picture;
}

function drawPlot(ended) {
  clearPlot();
  const picture = pictureOfRun(ended);
  if (!picture) return;
  plot.hidden = false;
  fit.fit();
  // The panels one under the other, as wide as the plot's column.
  const width = Math.max(320, plot.clientWidth - 8);
  plot.innerHTML = svgOf(picture, { panelWidth: width, panelHeight: Math.round(Math.min(440, width * 0.7)), columns: 1 });
  const svg = plot.querySelector("svg");
  svg.setAttribute("role", "img");
  svg.setAttribute("aria-label", picture.title);
  ended.plotShown = true;
}

// The picture of the ended run as a file: the panels side by side, as the native picture.
function pictureSvg() {
  const picture = run && run.ended ? pictureOfRun(run) : null;
  return picture ? svgOf(picture) : null;
}

function pngOf(svg) {
  return new Promise((resolve, reject) => {
    const image = new Image();
    const url = URL.createObjectURL(new Blob([svg], { type: "image/svg+xml" }));
    image.onload = () => {
      const canvas = document.createElement("canvas");
      canvas.width = image.width;
      canvas.height = image.height;
      canvas.getContext("2d").drawImage(image, 0, 0);
      URL.revokeObjectURL(url);
      canvas.toBlob((blob) => (blob ? resolve(blob) : reject(new Error("no PNG"))), "image/png");
    };
    image.onerror = () => {
      URL.revokeObjectURL(url);
      reject(new Error("the picture cannot be drawn"));
    };
    image.src = url;
  });
}

function download(blob, name) {
  const link = document.createElement("a");
  link.href = URL.createObjectURL(blob);
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 0);
}

function start(program, answers = []) {
  if (run) run.stop();
  clearPlot();
  terminal.reset();
  run = new Run(program, answers);
  showState();
  terminal.focus();
}

terminal.onData((data) => {
  if (run) run.type(data);
});
// Ctrl-C (and Ctrl-Shift-C) copies the terminal's selection where there is one, and is the
// interrupt key otherwise, as in a terminal window.
let copied = null;
terminal.attachCustomKeyEventHandler((event) => {
  const ctrlC = event.ctrlKey && !event.altKey && !event.metaKey && event.key.toLowerCase() === "c";
  if (event.type !== "keydown" || !ctrlC) return true;
  if (terminal.hasSelection()) {
    copied = terminal.getSelection();
    if (navigator.clipboard) navigator.clipboard.writeText(copied).catch(() => {});
    terminal.clearSelection();
    if (run) run.notice = TEXTS.selectionCopied;
    showState();
  } else if (event.shiftKey) {
    if (run) run.type(String.fromCharCode(INTERRUPT_KEY));
  } else {
    return true; // the widget sends the interrupt key itself
  }
  event.preventDefault();
  return false;
});
// The program steps an erase back across a wrapped row only when it knows where the rows wrap.
terminal.onResize(({ cols }) => {
  if (run) run.channel.setColumns(cols);
});

// Shared memory, from the server's headers or the page's service worker; the page reloads once
// for the worker on a first visit, and goes on without it where it is refused.
const shared = await isolate();

async function programs() {
  const response = await fetch("programs/index.json");
  return response.json();
}

const names = await programs();
for (const name of names) select.append(new Option(name, name));
const asked = new URLSearchParams(location.search).get("program");
// A name of none of them is told as such, and nothing runs until a program is chosen.
const unknown = asked !== null && !names.includes(asked) ? asked : null;
const first = names.includes(asked) ? asked : names[0];
select.value = first;
if (unknown !== null) {
  const told = new Option(TEXTS.noSuchProgram(unknown), "", true, true);
  told.disabled = true;
  select.prepend(told);
}

select.addEventListener("change", () => {
  const url = new URL(location.href);
  url.searchParams.set("program", select.value);
  url.searchParams.delete("answers"); // they were another program's
  history.replaceState(null, "", url);
  start(select.value);
});
// The program chosen: none while the list shows a name of none of them.
const chosen = () => (names.includes(select.value) ? select.value : null);
document.getElementById("run").addEventListener("click", () => {
  if (chosen()) start(chosen());
});
document.getElementById("stop").addEventListener("click", () => {
  if (run) run.interrupt();
  terminal.focus();
});
document.getElementById("end-input").addEventListener("click", () => {
  if (run) run.endInput();
  terminal.focus();
});
// The address that opens this program and types the lines typed so far.
function runLink() {
  const url = new URL(location.href);
  url.search = "";
  url.hash = "";
  if (!run) return url.href;
  url.searchParams.set("program", run.program);
  const lines = run.typedLines;
  if (lines.length > 0) url.searchParams.set("answers", lines.join("\n"));
  return url.href;
}

const copyLink = document.createElement("button");
copyLink.type = "button";
copyLink.id = "copy-link";
copyLink.textContent = TEXTS.copyLink;
copyLink.title = TEXTS.copyLinkTitle;
document.getElementById("save").after(copyLink);
copyLink.addEventListener("click", async () => {
  const link = runLink();
  try {
    await navigator.clipboard.writeText(link);
    if (run) run.notice = TEXTS.linkCopied;
  } catch {
    // No clipboard for the page (an address not from https): the link is shown to copy by hand.
    if (run) run.notice = `${TEXTS.linkShown} ${link}`;
  }
  showState();
  terminal.focus();
});

document.getElementById("save").addEventListener("click", () => {
  if (!run) return;
  download(new Blob(run.chunks, { type: "text/plain;charset=utf-8" }), `${run.program}.txt`);
});

// The record and the picture of the run, beside the transcript: the CSV at any time (the values
// so far), the picture once the run has ended.
function saveButton(id, text, title, save) {
  const button = document.createElement("button");
  button.type = "button";
  button.id = id;
  button.textContent = text;
  button.title = title;
  button.addEventListener("click", async () => {
    try {
      await save();
    } catch (error) {
      if (run) run.notice = `${title}: ${error.message}`;
      showState();
    }
    terminal.focus();
  });
  return button;
}
const noPicture = () => {
  throw new Error(TEXTS.noPicture);
};
copyLink.before(
  saveButton("save-csv", TEXTS.saveCsv, TEXTS.saveCsvTitle, () => {
    if (run) download(new Blob([run.record.csv()], { type: "text/csv;charset=utf-8" }), `${run.program}.csv`);
  }),
  saveButton("save-svg", TEXTS.saveSvg, TEXTS.saveSvgTitle, () => {
    const svg = pictureSvg() ?? noPicture();
    download(new Blob([svg], { type: "image/svg+xml" }), `${run.program}.svg`);
  }),
  saveButton("save-png", TEXTS.savePng, TEXTS.savePngTitle, async () => {
    const svg = pictureSvg() ?? noPicture();
    download(await pngOf(svg), `${run.program}.png`);
  }),
);
let resizing = null;
window.addEventListener("resize", () => {
  clearTimeout(resizing);
  resizing = setTimeout(() => {
    fit.fit();
    if (run && run.plotShown) drawPlot(run);
  }, 100);
});

window.consoleIoPage = {
  get program() { return run ? run.program : null; },
  get waitingForKey() { return run ? run.waitingForKey : false; },
  get exitStatus() { return run ? run.exitStatus : null; },
  get failure() { return run ? run.failure : null; },
  get output() { return run ? run.text : ""; },
  get plotShown() { return run ? run.plotShown : false; },
  get firstPromptMs() { return run ? run.firstPromptMs : null; },
  get threads() { return run ? run.threads : null; },
  get typedLines() { return run ? run.typedLines : []; },
  link: runLink,
  sharedMemory: shared,
  programs: names,
  run: (name) => {
    const program = names.includes(name) ? name : chosen();
    if (program) start(program);
  },
  type: (text) => run && run.type(text), // keys as the widget sends them (Enter is "\r")
  interrupt: () => run && run.interrupt(),
  endInput: () => run && run.endInput(),
  get values() { return run ? run.record.values : 0; },
  get copied() { return copied; },
  get unknownProgram() { return unknown; },
  csv: () => (run ? run.record.csv() : null),
  svg: () => pictureSvg(),
  screen: () => {
    const shown = terminal.buffer.active;
    const rows = [];
    for (let y = 0; y < terminal.rows; y++) {
      rows.push((shown.getLine(shown.baseY + y)?.translateToString(true) ?? "").replace(/ +$/, ""));
    }
    return { rows, columns: terminal.cols, cursorX: shown.cursorX, cursorY: shown.cursorY };
  },
};

// The answers of a link are typed into the program that the link names, the first run only.
const answers = new URLSearchParams(location.search).get("answers");
if (unknown === null) start(first, first === asked && answers !== null ? answers.split("\n") : []);
else {
  stateText.textContent = TEXTS.noSuchProgram(unknown);
  terminal.write(`\x1b[2m${TEXTS.noSuchProgram(unknown)}\x1b[0m\r\n`);
}
