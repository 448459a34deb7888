// What a person sees of the page: the plot beside the terminal when a run ends, the layout on a
// wide and on a phone-sized screen (screenshots kept under the build folder), the choice of
// program, Run again, Save transcript; and what the page weighs and how soon it prompts.
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { gzipSync } from "node:zlib";

import { env, launch, open, serve, state, typeLine, waitForEnd, waitForKeyWait } from "./browser.mjs";
import { GOLDEN, readTranscript, screenText } from "./transcripts.mjs";

let server;
let chromium;
const artifacts = env("CONSOLE_IO_ARTIFACTS");
before(async () => {
  mkdirSync(artifacts, { recursive: true });
  server = await serve();
  chromium = await launch();
});
after(async () => {
  await chromium?.close();
  await server?.close();
});

async function typeAll(page, lines) {
  for (const line of lines) {
    await waitForKeyWait(page);
    await typeLine(page, line);
  }
  return waitForEnd(page);
}

// The report layouts of programs.json, which the page draws by.
const PROGRAMS = JSON.parse(readFileSync(new URL("../../programs.json", import.meta.url), "utf8")).programs;
const panelTitles = (program) => PROGRAMS[program].report.panels.map((p) => p.title);

// The drawn picture: its panels' titles (their first lines) and whether it has a size.
function charts(page) {
  return page.evaluate(() => {
    const plot = document.getElementById("plot");
    const svg = plot.querySelector("svg");
    const box = svg ? svg.getBoundingClientRect() : { width: 0, height: 0 };
    return {
      hidden: plot.hidden,
      captions: [...plot.querySelectorAll("text.panel-title")].map((t) => t.textContent),
      drawn: box.width > 0 && box.height > 0,
    };
  });
}

test("a synthesis run ends with its signal and its harmonics plotted beside the terminal", async () => {
  const t = readTranscript(join(GOLDEN, "series_synth/cosine.txt"));
  const { page } = await open(chromium.browser, server.url, "?program=series_synth");
  try {
    assert.deepEqual(await charts(page), { hidden: true, captions: [], drawn: false });
    await waitForKeyWait(page);
    // No plot while the program runs.
    assert.equal((await charts(page)).hidden, true);
    const end = await typeAll(page, t.typed);
    assert.equal(end.exitStatus, 0);
    await page.waitForFunction(() => window.consoleIoPage.plotShown);
    const drawn = await charts(page);
    assert.equal(drawn.hidden, false);
    assert.deepEqual(drawn.captions, panelTitles("series_synth"));
    assert.equal(drawn.drawn, true);
    // The record holds the five instants T0 + K·DT exactly.
    const csv = await page.evaluate(() => window.consoleIoPage.csv());
    assert.deepEqual(
      csv.split("\n").filter((line) => line.startsWith("Y,")).map((line) => Number(line.split(",")[1])),
      [0, 1, 2, 3, 4].map((k) => k * Number(t.typed[5])),
    );
    // Beside the terminal: to its right, at the same height.
    const boxes = await page.evaluate(() =>
      ["terminal", "plot"].map((id) => {
        const r = document.getElementById(id).getBoundingClientRect();
        return { left: r.left, right: r.right, top: r.top };
      }),
    );
    assert.ok(boxes[1].left >= boxes[0].right, JSON.stringify(boxes));
    assert.equal(boxes[1].top, boxes[0].top);
    await page.screenshot({ path: join(artifacts, "series_synth.png") });
  } finally {
    await page.close();
  }
});

test("fft_demo: the report, its spectrum plotted, a screenshot, the page's weight and first prompt", async () => {
  const { page, requests, outside } = await open(chromium.browser, server.url, "?program=fft_demo");
  try {
    await waitForKeyWait(page);
    const { firstPromptMs } = await state(page);
    const end = await typeAll(page, [""]);
    assert.equal(end.output, screenText(readTranscript(join(GOLDEN, "fft_demo.txt"))));
    await page.waitForFunction(() => window.consoleIoPage.plotShown);
    assert.deepEqual((await charts(page)).captions, panelTitles("fft_demo"));
    await page.screenshot({ path: join(artifacts, "fft_demo.png") });
    // Everything the page loaded for this program, all of it files of the folder.
    assert.deepEqual(outside(), []);
    const site = env("CONSOLE_IO_SITE");
    const files = [...new Set(requests.map((url) => new URL(url).pathname))].map((p) =>
      p === "/" ? "index.html" : p.slice(1),
    );
    const bytes = files.map((f) => readFileSync(join(site, f)));
    const total = bytes.reduce((n, b) => n + b.length, 0);
    const gzipped = bytes.reduce((n, b) => n + gzipSync(b, { level: 9 }).length, 0);
    console.log(`page weight for fft_demo: ${files.length} files, ${total} bytes, ${gzipped} gzipped`);
    console.log(`load to first wait for a key: ${Math.round(firstPromptMs)} ms`);
    assert.ok(files.includes("programs/fft_demo.wasm"));
    assert.ok(firstPromptMs > 0);
  } finally {
    await page.close();
  }
});

test("on a phone-sized screen the plot goes under the terminal, nothing wider than the screen", async () => {
  const phone = { width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
  const { page } = await open(chromium.browser, server.url, "?program=pulse_harmonics", phone);
  try {
    await typeAll(page, [""]);
    await page.waitForFunction(() => window.consoleIoPage.plotShown);
    const layout = await page.evaluate(() => {
      const box = (id) => document.getElementById(id).getBoundingClientRect();
      return {
        scrollWidth: document.documentElement.scrollWidth,
        innerWidth: window.innerWidth,
        terminal: box("terminal").toJSON(),
        plot: box("plot").toJSON(),
        columns: document.querySelector(".xterm-rows").children.length > 0,
      };
    });
    assert.ok(layout.scrollWidth <= layout.innerWidth, JSON.stringify(layout));
    assert.ok(layout.plot.top >= layout.terminal.bottom, JSON.stringify(layout));
    assert.ok(layout.plot.right <= layout.innerWidth);
    await page.screenshot({ path: join(artifacts, "phone.png"), fullPage: true });
  } finally {
    await page.close();
  }
});

test("?program= opens one of the offered programs, or the first for none", async () => {
  for (const [query, expected] of [
    ["?program=sampled_spectrum", "sampled_spectrum"],
    ["", "fft_demo"],
  ]) {
    const { page } = await open(chromium.browser, server.url, query);
    try {
      assert.equal((await state(page)).program, expected, query);
      assert.equal(await page.$eval("#program", (s) => s.value), expected);
    } finally {
      await page.close();
    }
  }
});

test("choosing a program starts it and names it in the address; Run again starts afresh", async () => {
  const { page } = await open(chromium.browser, server.url, "?program=fft_demo");
  try {
    await waitForKeyWait(page);
    await page.select("#program", "series_synth");
    await page.waitForFunction(() => window.consoleIoPage.program === "series_synth");
    assert.match(page.url(), /\?program=series_synth$/);
    await waitForKeyWait(page);
    assert.equal((await state(page)).output, "введите число гармоник\r\n");
    await typeLine(page, "5");
    await waitForKeyWait(page);
    await page.click("#run");
    await waitForKeyWait(page);
    const fresh = await state(page);
    assert.equal(fresh.program, "series_synth");
    assert.equal(fresh.output, "введите число гармоник\r\n");
    assert.equal(fresh.exitStatus, null);
  } finally {
    await page.close();
  }
});

test("Save transcript gives the output's bytes as a text file", async () => {
  const downloads = mkdtempSync(join(tmpdir(), "console-io-downloads-"));
  const { page } = await open(chromium.browser, server.url, "?program=series_synth");
  try {
    const cdp = await page.createCDPSession();
    await cdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads, eventsEnabled: true });
    const done = new Promise((resolve) =>
      cdp.on("Browser.downloadProgress", (e) => e.state === "completed" && resolve()),
    );
    const t = readTranscript(join(GOLDEN, "series_synth/three_instants.txt"));
    const end = await typeAll(page, t.typed);
    await page.click("#save");
    await done;
    assert.deepEqual(readdirSync(downloads), ["series_synth.txt"]);
    const saved = readFileSync(join(downloads, "series_synth.txt"));
    assert.equal(saved.toString("utf8"), end.output);
    assert.equal(saved.toString("utf8"), screenText(t));
  } finally {
    await page.close();
    rmSync(downloads, { recursive: true, force: true });
  }
});
