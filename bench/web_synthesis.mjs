#!/usr/bin/env node
// Terms per second of series_synth's synthesis in the page, on one thread and on all that the
// browser offers, beside the native program on one thread and on all: a run of N harmonics over
// 1000 instants, coefficients from a fixed seed, none repeating. A measurement, not a test: it
// prints a table and checks only that every run gives the same lines.
//
//   node bench/web_synthesis.mjs BUILD_WASM NATIVE_SERIES_SYNTH [HARMONICS]
//     BUILD_WASM           the wasm preset's build folder (its site/ is served)
//     NATIVE_SERIES_SYNTH  a native series_synth (build/release/series_synth/series_synth)
//     HARMONICS            default 10000
//
// In the page a run is timed from the echo of the dialogue's last answer (the program has read
// it, and the synthesis starts) to its final wait for Enter, as the page shows them; natively
// from the start of the program to its end (the dialogue's share is below a millisecond). The
// page's time from its first result line is given beside it: on many threads most groups are
// computed by then. Each figure is the best of three runs.
import { spawnSync } from "node:child_process";
import { join } from "node:path";

import { launch, open, serve, waitForEnd } from "../tests/web/browser.mjs";
import { coefficients } from "../tests/web/coefficients.mjs";

process.env.CONSOLE_IO_SERVER ??= new URL("../web/serve.py", import.meta.url).pathname;

const [buildWasm, native, harmonics = "10000"] = process.argv.slice(2);
if (!buildWasm || !native) {
  console.error("usage: node bench/web_synthesis.mjs BUILD_WASM NATIVE_SERIES_SYNTH [HARMONICS]");
  process.exit(2);
}
const N = Number(harmonics);
const INSTANTS = 1000;
const RUNS = 3;

const a = coefficients(N, 2463534242);
const b = coefficients(N, 88675123);
// F = 50 Hz, DT = 1/20000 s, 1000 instants from 0.
const lines = [String(N), "0.5", ...a.flatMap((ak, k) => [ak, b[k]]), "50", "0.00005", "0", "0.04995", ""];
const resultLines = (text) => text.split(/\r?\n/).filter((l) => l.startsWith("Y("));

function nativeRun(threads) {
  const env = { ...process.env };
  if (threads !== null) env.CONSOLE_IO_THREADS = String(threads);
  const start = process.hrtime.bigint();
  const run = spawnSync(native, [], { input: lines.join("\n"), env, maxBuffer: 1 << 28 });
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  if (run.status !== 0) throw new Error(`native series_synth ended with ${run.status}`);
  return { seconds, lines: resultLines(run.stdout.toString("utf8")) };
}

async function pageRun(browser, url, threads) {
  const query = threads === null ? "?program=series_synth" : `?program=series_synth&threads=${threads}`;
  const { page } = await open(browser, url, query);
  try {
    await page.waitForFunction(() => window.consoleIoPage.waitingForKey);
    // The page's clock: when the echo of the last answer, the first result line and the final
    // wait show.
    await page.evaluate((keys, lastAnswer) => {
      const p = window.consoleIoPage;
      window.benchTimes = {};
      const look = () => {
        if (window.benchTimes.start === undefined && p.output.includes(lastAnswer)) window.benchTimes.start = performance.now();
        if (window.benchTimes.first === undefined && p.output.includes("\nY(")) window.benchTimes.first = performance.now();
        if (p.output.endsWith("\r\n") && p.waitingForKey && p.output.includes("\nY(")) window.benchTimes.last = performance.now();
        else setTimeout(look, 1);
      };
      p.type(keys);
      look();
    }, `${lines.slice(0, -1).join("\r")}\r`, `${lines[lines.length - 2]}\r\n`);
    await page.waitForFunction(() => window.benchTimes.last !== undefined, { timeout: 600000 });
    const { start, first, last } = await page.evaluate(() => window.benchTimes);
    const used = await page.evaluate(() => window.consoleIoPage.threads);
    await page.evaluate(() => window.consoleIoPage.type("\r"));
    const end = await waitForEnd(page);
    return { seconds: (last - start) / 1000, fromFirst: (last - first) / 1000, lines: resultLines(end.output), used };
  } finally {
    await page.close();
  }
}

function best(runs) {
  return runs.reduce((x, y) => (y.seconds < x.seconds ? y : x));
}

const server = await serve(join(buildWasm, "site"));
const chromium = await launch();
const rows = [];
let reference = null;
try {
  for (const [where, threads] of [["native", 1], ["native", null], ["page", 1], ["page", null]]) {
    const runs = [];
    for (let i = 0; i < RUNS; i++) {
      runs.push(where === "native" ? nativeRun(threads) : await pageRun(chromium.browser, server.url, threads));
    }
    const r = best(runs);
    reference ??= r.lines;
    for (const run of runs) {
      if (JSON.stringify(run.lines) !== JSON.stringify(reference)) throw new Error(`${where}: other lines`);
    }
    const label = threads === 1 ? "1 thread" : `all threads${r.used ? ` (${r.used})` : ""}`;
    rows.push([where, label, r.seconds, (N * reference.length) / r.seconds, r.fromFirst]);
  }
} finally {
  await chromium.close();
  await server.close();
}
console.log(`series_synth, ${N} harmonics x ${reference.length} instants, best of ${RUNS}:`);
for (const [where, label, seconds, rate, fromFirst] of rows) {
  const beside = fromFirst === undefined ? "" : `  (${fromFirst.toFixed(3)} s from the first line)`;
  console.log(`  ${where.padEnd(7)} ${label.padEnd(18)} ${seconds.toFixed(3).padStart(8)} s  ${(rate / 1e6).toFixed(2).padStart(8)} M terms/s${beside}`);
}
