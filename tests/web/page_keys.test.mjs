// The keys and the ways out in the page: the editing keys as the widget sends them, the
// interrupt key and the Stop button (while the program waits and while it computes), the end of
// input, and the run-time errors, the integer division trap among them; each with the memory
// shared with the program's worker and without it (the keys and the output in messages).
import assert from "node:assert/strict";
import { statSync } from "node:fs";
import { join } from "node:path";
import { after, before, test as nodeTest } from "node:test";

import {
  SERVERS,
  env,
  focusTerminal,
  launch,
  open,
  serve,
  state,
  typeLine,
  waitForEnd,
  waitForKeyWait,
  waitForOutput,
} from "./browser.mjs";

const MODES = SERVERS.filter((how) => how.serve === serve || !how.shared);
const servers = [];
let server; // the one of the running test
let chromium;
before(async () => {
  for (const how of MODES) servers.push(await how.serve());
  chromium = await launch();
});
after(async () => {
  await chromium?.close();
  for (const s of servers) await s.close();
});

// Each test once in each mode, one after the other.
function test(name, body) {
  for (const [i, how] of MODES.entries()) {
    nodeTest(`${name}, ${how.name}`, () => {
      server = { ...servers[i], shared: how.shared };
      return body();
    });
  }
}

async function withPage(program, body, viewport = undefined) {
  const { page, outside, problems } = await open(
    chromium.browser, server.url, `?program=${program}`, viewport);
  try {
    await body(page);
    assert.deepEqual(outside(), []);
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
  }
}

// Each answer once the program waits for it: a string is typed and Enter pressed, a function
// presses its own keys.
async function answer(page, answers) {
  for (const a of answers) {
    await waitForKeyWait(page);
    assert.equal((await state(page)).exitStatus, null);
    if (typeof a === "string") await typeLine(page, a);
    else await a(page);
  }
}

async function press(page, ...keys) {
  await focusTerminal(page);
  for (const key of keys) {
    const held = /^(Control|Alt)\+(.+)$/.exec(key);
    if (held) {
      await page.keyboard.down(held[1]);
      await page.keyboard.press(held[2]);
      await page.keyboard.up(held[1]);
    } else if (key === "wait") {
      // A lone Esc is told from the start of a sequence by the pause behind it, as a user
      // makes one: the next key only once the program waits for keys again.
      await waitForKeyWait(page);
    } else if (key.length > 1) {
      await page.keyboard.press(key);
    } else {
      await page.keyboard.type(key);
    }
  }
}

const PROMPTS = {
  n: "введите число гармоник\r\n",
  a0: "введите A0\r\n",
  a1: "введите A1\r\n",
  b1: "введите B1\r\n",
  f: "введите частоту F\r\n",
  dt: "введите шаг выдачи сигнала по времени DT\r\n",
  t0: "введите начальное время T0\r\n",
  tm: "введите максимальное время TM\r\n",
};

test("Backspace, a cursor key, Alt-b, Esc and Ctrl-F edit the line as on a terminal", async () => {
  await withPage("series_synth", async (page) => {
    await answer(page, [
      // "3", the cursor key swallowed whole, Backspace erases the 3: N = 1.
      (p) => press(p, "3", "ArrowUp", "Backspace", "1", "Enter"),
      // Alt-b (ESC b in one piece) is one ignored key; Esc alone erases "55" character by
      // character: A0 = 2.
      (p) => press(p, "5", "5", "Alt+KeyB", "wait", "Escape", "wait", "2", "Enter"),
      // Ctrl-F takes the previous line's "2" again from the input buffer: A1 = 2.
      (p) => press(p, "Control+KeyF", "Enter"),
      "0", "1", "1", "0", "0",
      "",
    ]);
    const end = await waitForEnd(page);
    // Y(0) = A0/2 + A1·cos 0 = 1 + 2 × 0.999999999994543, shown as 3.00000.
    const expected =
      PROMPTS.n + "3\b \b1\r\n" + PROMPTS.a0 + "55\b \b\b \b2\r\n" + PROMPTS.a1 + "2\r\n" +
      PROMPTS.b1 + "0\r\n" + PROMPTS.f + "1\r\n" + PROMPTS.dt + "1\r\n" + PROMPTS.t0 + "0\r\n" +
      PROMPTS.tm + "0\r\n" + "Y(0.000)=  3.00000\r\n" + "\r\n";
    assert.equal(end.output, expected);
    assert.equal(end.exitStatus, 0);
  });
});

// What the widget shows, its cursor included.
function screen(page) {
  return page.evaluate(() => window.consoleIoPage.screen());
}

async function pressTimes(page, key, count) {
  await press(page, ...Array(count).fill(key));
}

// On a phone-sized page a typed line wraps (a wide one holds the longest line whole).
const PHONE = { width: 390, height: 700 };

test("erasing across a wrapped row leaves the widget showing the line, Cyrillic too, after a resize too", async () => {
  // Each case: what is typed in `columns` of the phone-sized widget (a function of them), how the
  // page is narrowed then (null: not), and how many characters are erased; the rows must then
  // show the rest of the line, the cursor right behind it.
  const cases = [
    { name: "ten past the wrap, fifteen erased", typed: (c) => "1234567890".repeat(13).slice(0, c + 10), erase: 15 },
    { name: "up to the last column (the wrap pending), one erased", typed: (c) => "7".repeat(c), erase: 1 },
    { name: "Cyrillic, three past the wrap, five erased", typed: (c) => "я".repeat(c + 3), erase: 5 },
    { name: "the page narrowed meanwhile", typed: (c) => "ж5".repeat(c).slice(0, c + 10), narrowTo: 300, erase: 30 },
  ];
  for (const c of cases) {
    await withPage("series_synth", async (page) => {
      await waitForKeyWait(page);
      const before = await screen(page);
      const top = before.rows.indexOf(PROMPTS.n.trimEnd()) + 1; // the row where typing starts
      assert.ok(top > 0, JSON.stringify(before.rows));
      const typed = c.typed(before.columns);
      assert.ok(typed.length > before.columns - 1 && typed.length <= 126, `${c.name}: ${before.columns} columns`);
      await focusTerminal(page);
      await page.keyboard.type(typed);
      await waitForKeyWait(page);
      let { columns } = before;
      if (c.narrowTo) {
        await page.setViewport({ ...PHONE, width: c.narrowTo });
        await page.waitForFunction((w) => window.consoleIoPage.screen().columns < w, {}, columns);
        columns = (await screen(page)).columns;
      }
      await pressTimes(page, "Backspace", c.erase);
      await waitForKeyWait(page);
      const kept = typed.slice(0, typed.length - c.erase);
      const after = await screen(page);
      const rows = [];
      for (let i = 0; i < kept.length; i += columns) rows.push(kept.slice(i, i + columns));
      if (rows.length === 0 || kept.length % columns === 0) rows.push("");
      const last = rows.length - 1;
      assert.deepEqual(after.rows.slice(top, top + rows.length + 1), [...rows, ""], c.name);
      assert.deepEqual([after.cursorX, after.cursorY], [rows[last].length, top + last], c.name);
      // The line holds what is shown: typed on, it is what the program reads.
      assert.equal((await state(page)).exitStatus, null);
    }, PHONE);
  }
});

test("a Cyrillic letter typed for a number: its UTF-8 echo, then run-time error 106", async () => {
  await withPage("series_synth", async (page) => {
    await answer(page, ["я"]);
    const end = await waitForEnd(page);
    assert.match(end.output, /^введите число гармоник\r\nя\r\nRuntime error 106 at [0-9A-F]{4}:[0-9A-F]{4}\.\r\n$/u);
    assert.equal(end.exitStatus, 106);
  });
});

test("Ctrl-C during a long computation: the page stays live, then ^C and 255", async () => {
  await withPage("series_synth", async (page) => {
    // A hundred million instants of a constant signal.
    await answer(page, ["0", "2", "1", "1E-4", "0", "1E4"]);
    await waitForOutput(page, "Y(0.100)=");
    assert.equal((await state(page)).exitStatus, null);
    await press(page, "Control+KeyC");
    const end = await waitForEnd(page);
    assert.equal(end.exitStatus, 255);
    // The interrupt is acted on after a whole line, and nothing is written after it.
    assert.match(end.output, /Y\(\d+\.\d{3}\)=  1\.00000\r\n\^C\r\n$/);
    assert.ok(!end.output.includes("Y(10000.000)"));
  });
});

test("the Stop button while the program waits for Enter: ^C and 255", async () => {
  await withPage("fft_demo", async (page) => {
    await waitForKeyWait(page);
    const report = (await state(page)).output;
    await page.click("#stop");
    const end = await waitForEnd(page);
    assert.equal(end.output, report + "^C\r\n");
    assert.equal(end.exitStatus, 255);
  });
});

test("the Stop button during a computation without console operations: acted on at its next output", async () => {
  await withPage("exit_interrupt", async (page) => {
    await waitForOutput(page, "ready\r\n");
    await page.click("#stop");
    const end = await waitForEnd(page);
    assert.equal(end.output, "ready\r\ndone\r\n^C\r\n");
    assert.equal(end.exitStatus, 255);
  });
});

test("the end of input at a report's final wait: the report, no echo, status 0", async () => {
  await withPage("sampled_spectrum", async (page) => {
    await waitForKeyWait(page);
    const report = (await state(page)).output;
    assert.ok(report.endsWith("FID=-4.5000000000E+01\r\n"));
    await page.click("#end-input");
    const end = await waitForEnd(page);
    assert.equal(end.output, report);
    assert.equal(end.exitStatus, 0);
  });
});

test("the end of input at the first prompt: the dialogue runs to its end on zeros", async () => {
  await withPage("series_synth", async (page) => {
    await waitForKeyWait(page);
    await page.evaluate(() => window.consoleIoPage.endInput());
    const end = await waitForEnd(page);
    assert.equal(end.exitStatus, 0);
    assert.ok(end.output.includes(PROMPTS.tm));
    assert.ok(end.output.includes("Y(0.000)="));
  });
});

// The place of an error as a module offset; it must lie inside the program's module.
function place(output) {
  const m = /Runtime error \d{3} at ([0-9A-F]{4}):([0-9A-F]{4})\.\r\n$/.exec(output);
  assert.ok(m, output);
  return parseInt(m[1], 16) * 0x10000 + parseInt(m[2], 16);
}

function moduleSize(program) {
  const folder = server.shared ? "programs" : "programs/messages";
  return statSync(join(env("CONSOLE_IO_SITE"), folder, `${program}.wasm`)).size;
}

test("run-time errors 205 and 200 after the output written before them", async () => {
  const cases = [
    ["exit_overflow", 205, "строка\r\nнезаконченная"],
    ["exit_divide", 200, "строка\r\nнезаконченная"], // a real48 division by zero
    ["exit_fault", 200, "незаконченная"], // an integer division by zero: a trap in WebAssembly
  ];
  for (const [program, status, before] of cases) {
    await withPage(program, async (page) => {
      const end = await waitForEnd(page);
      assert.ok(end.output.startsWith(before + "Runtime error "), `${program}: ${end.output}`);
      assert.match(end.output.slice(before.length), /^Runtime error \d{3} at [0-9A-F]{4}:[0-9A-F]{4}\.\r\n$/);
      assert.ok(end.output.includes(`Runtime error ${status} at`), end.output);
      assert.equal(end.exitStatus, status, program);
      const at = place(end.output);
      assert.ok(at > 0 && at < moduleSize(program), `${program}: place ${at.toString(16)}`);
    });
  }
});

test("an answer typed ahead of its prompt is kept for it", async () => {
  await withPage("series_synth", async (page) => {
    await waitForKeyWait(page);
    // All the answers at once, as pasted: the reads take them line by line.
    await focusTerminal(page);
    await page.keyboard.type("0\r2\r1\r1\r0\r0\r\r");
    const end = await waitForEnd(page);
    assert.equal(end.exitStatus, 0);
    assert.ok(end.output.endsWith(PROMPTS.tm + "0\r\nY(0.000)=  1.00000\r\n\r\n"), end.output);
  });
});
