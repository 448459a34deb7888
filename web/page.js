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
//   firstPromptMs    milliseconds from the page's start to the first wait for a key
//   threads          the threads its synthesis runs on, as the program says; null before
//   typedLines       the lines typed so far (each line's keys, without its Enter)
//   sharedMemory     whether the page shares memory with the program's worker
// and run(name), type(keys), interrupt(), endInput(), series() act on it; link() gives the
// address that opens the program and types the same lines again (?program=NAME&answers=LINES,
// the lines separated by line feeds, URL-encoded as a query is); screen() tells what the widget
// shows: the rows of its last screenful, where the cursor is, as text (trailing blanks dropped),
// its width and the cursor's place in those rows.
import { Terminal } from "./vendor/xterm.mjs";
import { FitAddon } from "./vendor/addon-fit.mjs";
import { MessagePageSide, PageSide, createChannelBuffer } from "./channel.js";
import { isolate } from "./isolation.js";
import { chartsOf, readSeries } from "./series.js";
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

  get waitingForKey() {
    return !this.ended && this.pendingWrites === 0 && this.keys.length === 0 && this.channel.waitingForKey();
  }

  settle() {
    if (this.firstPromptMs === null && this.waitingForKey) this.firstPromptMs = performance.now();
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

let charts = [];

function clearPlot() {
  for (const chart of charts) chart.destroy();
  charts = [];
  plot.replaceChildren();
  plot.hidden = true;
}

function drawPlot(ended) {
  clearPlot();
  const found = chartsOf(readSeries(ended.text, ended.program));
  if (found.length === 0 || typeof uPlot === "undefined") return;
  plot.hidden = false;
  fit.fit();
  const width = Math.max(240, plot.clientWidth - 8);
  for (const c of found) {
    const figure = document.createElement("figure");
    const caption = document.createElement("figcaption");
    caption.textContent = c.title;
    const holder = document.createElement("div");
    figure.append(caption, holder);
    plot.append(figure);
    charts.push(new uPlot(chartOptions(c, width), c.points, holder));
  }
  ended.plotShown = true;
}

function chartOptions(c, width) {
  const bars = c.kind === "bars";
  const [xs, ys] = c.points;
  const xMin = Math.min(...xs);
  const xMax = Math.max(...xs);
  return {
    width,
    height: 220,
    legend: { show: false },
    cursor: { show: true },
    scales: {
      x: { time: false, range: bars ? [xMin - 0.5, xMax + 0.5] : xMin === xMax ? [xMin - 1, xMax + 1] : [xMin, xMax] },
      y: {
        range: () => {
          const low = Math.min(0, ...ys);
          const high = Math.max(0, ...ys);
          const pad = (high - low) * 0.08 || 1;
          return [low - (low < 0 ? pad : 0), high + pad];
        },
      },
    },
    axes: [
      // Bars stand at whole numbers (K, harmonic numbers): no ticks between them.
      { label: c.x, stroke: "#111", incrs: bars ? [1, 2, 5, 10, 20, 50, 100, 200, 500, 1000] : undefined },
      { label: c.y, stroke: "#111", size: 70 },
    ],
    series: [
      {},
      {
        label: c.y,
        stroke: "#1f5fbf",
        width: 2,
        fill: bars ? "rgba(31, 95, 191, 0.55)" : undefined,
        paths: bars ? uPlot.paths.bars({ size: [0.5, 40] }) : undefined,
        points: { show: !bars && xs.length <= 60, size: 5 },
      },
    ],
  };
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
const first = names.includes(asked) ? asked : names[0];
select.value = first;

select.addEventListener("change", () => {
  const url = new URL(location.href);
  url.searchParams.set("program", select.value);
  url.searchParams.delete("answers"); // they were another program's
  history.replaceState(null, "", url);
  start(select.value);
});
document.getElementById("run").addEventListener("click", () => start(select.value));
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
  const link = document.createElement("a");
  link.href = URL.createObjectURL(new Blob(run.chunks, { type: "text/plain;charset=utf-8" }));
  link.download = `${run.program}.txt`;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 0);
});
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
  run: (name) => start(names.includes(name) ? name : select.value),
  type: (text) => run && run.type(text), // keys as the widget sends them (Enter is "\r")
  interrupt: () => run && run.interrupt(),
  endInput: () => run && run.endInput(),
  series: () => (run ? readSeries(run.text, run.program) : null),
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
start(first, first === asked && answers !== null ? answers.split("\n") : []);
