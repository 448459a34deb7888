// The record the program in the page hands over, and what the page makes of it: the CSV equal
// to the one the native program writes with --csv for the same answers (every golden transcript,
// the 1 kHz signal, a run of 150001 instants), the picture of a run (ticks of values near 9E-7,
// the values on bars), the downloads (transcript, CSV, SVG, PNG), a plot of a million points,
// Ctrl-C with and without a selection, and a program of none of the page's.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";

import { env, focusTerminal, open, servePlainHost, typeLine, waitForEnd, waitForKeyWait } from "./browser.mjs";
import { session } from "./session.mjs";
import { transcripts } from "./transcripts.mjs";

const s = session();

// The native program's CSV and status for the answers, each line typed on a pipe.
function nativeRun(program, answers) {
  const folder = mkdtempSync(join(tmpdir(), "console-io-native-"));
  try {
    const csv = join(folder, "run.csv");
    const run = spawnSync(join(env("CONSOLE_IO_NATIVE"), "plot_run", program), ["--csv", csv], {
      input: answers.map((line) => `${line}\n`).join(""),
      maxBuffer: 1 << 30,
    });
    assert.equal(run.error, undefined);
    return { status: run.status, csv: readFileSync(csv, "utf8") };
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

function linkQuery(program, answers) {
  return `?${new URLSearchParams({ program, answers: answers.join("\n") })}`;
}

// The page's run of the answers, to its end: its status and its CSV.
async function pageRun(page, program, answers) {
  await page.goto(s.server.url + linkQuery(program, answers), { waitUntil: "load" });
  await page.waitForFunction(() => window.consoleIoPage !== undefined);
  const end = await waitForEnd(page);
  return { status: end.exitStatus, csv: await page.evaluate(() => window.consoleIoPage.csv()) };
}

// The 1 kHz cosine sampled every 10 µs over 2 ms, instants that the lines show with three decimals.
const KILOHERTZ = ["1", "0", "1", "0", "1000", "0.00001", "0", "0.002", ""];
// 150001 instants of a constant.
const LONG = ["0", "1", "1", "0.0001", "0", "15", ""];

test("the page's CSV is the native --csv of the same answers, for every golden run and more", async () => {
  const cases = [
    ...transcripts().map((t) => ({ name: t.name, program: t.program, answers: t.typed })),
    { name: "1 kHz", program: "series_synth", answers: KILOHERTZ },
    { name: "an empty line before an answer", program: "series_synth_phase", answers: ["", "1", "2", "-2", "0.5", "1", "0.25", "0", "1", ""] },
  ];
  const { page, problems } = await open(s.chromium.browser, s.server.url);
  try {
    for (const c of cases) {
      const native = nativeRun(c.program, c.answers);
      const drawn = await pageRun(page, c.program, c.answers);
      assert.equal(drawn.status, native.status, c.name);
      assert.equal(drawn.csv, native.csv, c.name);
    }
    // The 1 kHz signal at its own instants (some 200 of them), every one apart, where the lines
    // show three decimals.
    const instants = nativeRun("series_synth", KILOHERTZ)
      .csv.split("\n")
      .filter((line) => line.startsWith("Y,"))
      .map((line) => line.split(",")[1]);
    assert.ok(instants.length > 200, `${instants.length} instants`);
    assert.equal(new Set(instants).size, instants.length);
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
  }
});

test("without shared memory the program hands over the same record", async () => {
  const server = await servePlainHost();
  try {
    for (const [program, answers] of [["pulse_harmonics", [""]], ["series_synth", KILOHERTZ]]) {
      const { page } = await open(s.chromium.browser, server.url, linkQuery(program, answers));
      try {
        assert.equal(await page.evaluate(() => window.consoleIoPage.sharedMemory), false);
        const end = await waitForEnd(page);
        const native = nativeRun(program, answers);
        assert.equal(end.exitStatus, native.status, program);
        assert.equal(await page.evaluate(() => window.consoleIoPage.csv()), native.csv, program);
      } finally {
        await page.close();
      }
    }
  } finally {
    await server.close();
  }
});

test("while the program waits for a key the page has its record so far", async () => {
  const answers = ["1", "2", "3", "4", "1", "0.5", "0", "1", ""];
  const whole = nativeRun("series_synth", answers).csv.split("\n");
  const { page } = await open(s.chromium.browser, s.server.url, "?program=series_synth");
  try {
    // Each answer's value is in the CSV before the next prompt is answered.
    for (let typed = 1; typed <= 4; typed++) {
      await waitForKeyWait(page);
      await typeLine(page, answers[typed - 1]);
      // The header, then A0, A1, B1 (N is no value of the record); the values come as a message
      // of the worker, beside the wait that shared memory shows.
      await page.waitForFunction((n) => window.consoleIoPage.csv().split("\n").length - 1 >= n, {}, typed);
      await waitForKeyWait(page);
      const rows = (await page.evaluate(() => window.consoleIoPage.csv())).split("\n");
      rows.pop(); // behind the last line end
      assert.deepEqual(rows, whole.slice(0, typed), `after ${typed} answers`);
    }
  } finally {
    await page.close();
  }
});

test("a run of 150001 instants ends with its whole record and a plot drawn", async () => {
  const { page, problems } = await open(s.chromium.browser, s.server.url, linkQuery("series_synth", LONG));
  try {
    const end = await waitForEnd(page);
    assert.equal(end.exitStatus, 0);
    await page.waitForFunction(() => window.consoleIoPage.plotShown);
    const drawn = await page.evaluate(() => {
      const path = document.querySelector("#plot svg path");
      const box = path.getBBox();
      return { csv: window.consoleIoPage.csv(), width: box.width, points: path.getAttribute("d").split("L").length };
    });
    assert.equal(drawn.csv, nativeRun("series_synth", LONG).csv);
    assert.ok(drawn.width > 100, `the signal's path is ${drawn.width} wide`);
    assert.ok(drawn.points > 1 && drawn.points < 10000, `${drawn.points} points drawn`);
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
  }
});

test("sampled_spectrum: ticks that read near 9E-7, and each bar's value as the report shows it", async () => {
  const { page } = await open(s.chromium.browser, s.server.url, linkQuery("sampled_spectrum", [""]));
  try {
    await waitForEnd(page);
    await page.waitForFunction(() => window.consoleIoPage.plotShown);
    const drawn = await page.evaluate(() => ({
      ticks: [...document.querySelectorAll('#plot svg text[text-anchor="end"]')].map((t) => t.textContent),
      values: [...document.querySelectorAll("#plot svg text.value")].map((t) => t.textContent),
    }));
    assert.ok(drawn.ticks.length >= 3, drawn.ticks.join(" "));
    assert.equal(new Set(drawn.ticks).size, drawn.ticks.length, drawn.ticks.join(" "));
    assert.ok(drawn.ticks.filter((t) => t !== "0").every((t) => Number(t) > 1e-8 && Number(t) < 1e-5), drawn.ticks.join(" "));
    const shown = nativeRun("sampled_spectrum", [""])
      .csv.split("\n")
      .filter((line) => line.startsWith("S,"))
      .map((line) => line.split(",")[4]);
    assert.equal(shown.length, 3);
    assert.deepEqual(drawn.values, shown);
  } finally {
    await page.close();
  }
});

test("the downloads: the transcript, the CSV, the picture as SVG and as PNG", async () => {
  const downloads = mkdtempSync(join(tmpdir(), "console-io-downloads-"));
  const { page } = await open(s.chromium.browser, s.server.url, linkQuery("pulse_harmonics", [""]));
  try {
    const cdp = await page.createCDPSession();
    await cdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads, eventsEnabled: true });
    let completed = 0;
    cdp.on("Browser.downloadProgress", (e) => {
      if (e.state === "completed") completed++;
    });
    const end = await waitForEnd(page);
    await page.waitForFunction(() => window.consoleIoPage.plotShown);
    for (const [button, count] of [["#save", 1], ["#save-csv", 2], ["#save-svg", 3], ["#save-png", 4]]) {
      await page.click(button);
      while (completed < count) await new Promise((resolve) => cdp.once("Browser.downloadProgress", resolve));
    }
    const file = (name) => readFileSync(join(downloads, name));
    assert.deepEqual(readdirSync(downloads).sort(), ["pulse_harmonics.csv", "pulse_harmonics.png", "pulse_harmonics.svg", "pulse_harmonics.txt"]);
    assert.equal(file("pulse_harmonics.txt").toString("utf8"), end.output);
    assert.equal(file("pulse_harmonics.csv").toString("utf8"), nativeRun("pulse_harmonics", [""]).csv);
    const svg = file("pulse_harmonics.svg").toString("utf8");
    assert.equal(svg, await page.evaluate(() => window.consoleIoPage.svg()));
    const [width, height] = /width="(\d+)" height="(\d+)"/.exec(svg).slice(1).map(Number);
    const png = file("pulse_harmonics.png");
    assert.deepEqual([...png.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
    assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [width, height]);
  } finally {
    await page.close();
    rmSync(downloads, { recursive: true, force: true });
  }
});

test("a million points are drawn reduced to the screen, the highest and the lowest kept", async () => {
  const { page, problems } = await open(s.chromium.browser, s.server.url);
  try {
    const drawn = await page.evaluate(async () => {
      const { pictureOf, svgOf } = await import(new URL("picture.js", location.href));
      const { RunRecord } = await import(new URL("record.js", location.href));
      const { PROGRAMS } = await import(new URL("reports.js", location.href));
      const n = 1_000_000;
      const batch = { series: new Array(n).fill("Y"), hasX: new Uint8Array(n).fill(1), x: new Float64Array(n), y: new Float64Array(n), shown: new Array(n).fill(""), csv: "" };
      for (let i = 0; i < n; i++) {
        batch.x[i] = i * 1e-6;
        batch.y[i] = i === 123_457 ? 5 : i === 876_543 ? -5 : Math.sin(i / 997);
      }
      const record = new RunRecord();
      record.add(batch);
      const holder = document.createElement("div");
      holder.innerHTML = svgOf(pictureOf("series_synth", record, PROGRAMS), { panelWidth: 700 });
      document.body.append(holder);
      const path = holder.querySelector("path");
      const box = path.getBBox();
      const ys = path.getAttribute("d").split(/[ML]/).filter(Boolean).map((p) => Number(p.split(" ")[1]));
      const frame = holder.querySelectorAll("rect")[1].getBBox();
      return { points: ys.length, box: [box.y, box.height], frame: [frame.y, frame.height], highest: ys.filter((y) => y === Math.min(...ys)).length };
    });
    assert.ok(drawn.points > 700 && drawn.points <= 4 * 700, `${drawn.points} points`);
    // The spikes reach the ends of the drawn range: the panel's padding, no more.
    const [top, height] = drawn.box;
    assert.ok(top > drawn.frame[0] && top + height < drawn.frame[0] + drawn.frame[1]);
    assert.ok(height > drawn.frame[1] * 0.85, JSON.stringify(drawn));
    assert.equal(drawn.highest, 1);
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
  }
});

test("Ctrl-C copies the selected text and leaves the program waiting; with none it interrupts", async () => {
  for (const shift of [false, true]) {
    const { page } = await open(s.chromium.browser, s.server.url, "?program=series_synth");
    try {
      await waitForKeyWait(page);
      // A drag over the first row selects its start.
      const box = await page.$eval(".xterm-screen", (e) => e.getBoundingClientRect().toJSON());
      await page.mouse.move(box.x + 2, box.y + 5);
      await page.mouse.down();
      await page.mouse.move(box.x + 120, box.y + 5, { steps: 5 });
      await page.mouse.up();
      await focusTerminal(page);
      const press = async () => {
        await page.keyboard.down("Control");
        if (shift) await page.keyboard.down("Shift");
        await page.keyboard.press("KeyC");
        if (shift) await page.keyboard.up("Shift");
        await page.keyboard.up("Control");
      };
      await press();
      await page.waitForFunction(() => window.consoleIoPage.copied !== null);
      const copied = await page.evaluate(() => window.consoleIoPage.copied);
      const firstRow = (await page.evaluate(() => window.consoleIoPage.screen())).rows[0];
      assert.ok(copied.length > 3 && firstRow.startsWith(copied), `${JSON.stringify(copied)} of ${JSON.stringify(firstRow)}`);
      // The program still waits for its answer, which it takes as if nothing had happened.
      await typeLine(page, "0");
      await page.waitForFunction(() => window.consoleIoPage.output.includes("введите A0"));
      assert.equal((await page.evaluate(() => window.consoleIoPage.exitStatus)), null);
      // Nothing selected now: the interrupt key.
      await waitForKeyWait(page);
      await press();
      const end = await waitForEnd(page);
      assert.equal(end.exitStatus, 255, `shift ${shift}`);
    } finally {
      await page.close();
    }
  }
});

test("a program of none of the page's is told as such, and nothing runs", async () => {
  for (const name of ["nosuch", "../index", "rm -rf"]) {
    const { page, problems } = await open(s.chromium.browser, s.server.url, `?${new URLSearchParams({ program: name })}`);
    try {
      const seen = await page.evaluate(() => ({
        unknown: window.consoleIoPage.unknownProgram,
        program: window.consoleIoPage.program,
        state: document.getElementById("state").textContent,
        chosen: document.getElementById("program").selectedOptions[0].textContent,
      }));
      assert.equal(seen.unknown, name);
      assert.equal(seen.program, null);
      assert.ok(seen.state.includes(JSON.stringify(name)), seen.state);
      assert.ok(seen.chosen.includes(JSON.stringify(name)), seen.chosen);
      await page.waitForFunction((n) => window.consoleIoPage.screen().rows[0].includes(n), {}, JSON.stringify(name));
      // Run again runs nothing while no program is chosen; choosing one runs it.
      await page.click("#run");
      assert.equal(await page.evaluate(() => window.consoleIoPage.program), null);
      await page.select("#program", "fft_demo");
      await waitForKeyWait(page);
      assert.equal(await page.evaluate(() => window.consoleIoPage.program), "fft_demo");
      assert.deepEqual(problems, []);
    } finally {
      await page.close();
    }
  }
});
