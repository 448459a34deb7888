#!/usr/bin/env node
// The page's division, square root and product (bench/web/arith_bench.cpp) beside the 128-bit
// forms they replace, under node: the two builds of the benchmark run in turn, RUNS times each,
// and each figure is the median of their medians. A measurement, not a test.
//
//   node bench/web_arith.mjs BUILD_WASM [RUNS] [--before EARLIER_JS]
//     BUILD_WASM  a build of the wasm preset configured with -DCONSOLE_IO_BENCH=ON, with the
//                 targets web_arith_bench and web_arith_bench_wide built
//     RUNS        default 5
//     EARLIER_JS  a copy of web_arith_bench.js built against an earlier library, run in the
//                 same turns: its figures are set beside the page's
import { execFileSync } from "node:child_process";
import { join } from "node:path";

const args = process.argv.slice(2);
const beforeAt = args.indexOf("--before");
const before = beforeAt >= 0 ? args.splice(beforeAt, 2)[1] : undefined;
const [buildWasm, runsText = "5"] = args;
const runs = Number(runsText);
if (!buildWasm || !(runs >= 1) || (beforeAt >= 0 && !before)) {
  console.error("usage: node bench/web_arith.mjs BUILD_WASM [RUNS] [--before EARLIER_JS]");
  process.exit(2);
}
const programs = {
  page: join(buildWasm, "bench", "web", "web_arith_bench.js"),
  wide: join(buildWasm, "bench", "web", "web_arith_bench_wide.js"),
};
if (before) programs.before = before;
// The targets: how many times faster the page's form is than the 128-bit one.
const targets = { "div/throughput": 1.5, "div/latency": 1.5, "sqrt/throughput": 1.2, "sqrt/latency": 1.2 };

const figures = Object.fromEntries(Object.keys(programs).map((form) => [form, {}]));
for (let run = 0; run < runs; ++run) {
  for (const form of Object.keys(programs)) {
    const out = execFileSync(process.execPath, [programs[form]], { encoding: "utf8" });
    for (const line of out.trim().split("\n")) {
      const [name, ns] = line.split(" ");
      (figures[form][name] ??= []).push(Number(ns));
    }
  }
}
const median = (v) => {
  const s = [...v].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
console.log(`ns per operation, median of ${runs} runs of each build in turn (node ${process.version})`);
const earlier = before ? "    before  before/page" : "";
console.log(`operation            page   128-bit   faster${earlier}  target`);
for (const name of Object.keys(figures.page)) {
  const page = median(figures.page[name]), wide = median(figures.wide[name]);
  const ratio = wide / page;
  const target = targets[name];
  const verdict = target === undefined ? "" : `>= ${target}x: ${ratio >= target ? "met" : "NOT met"}`;
  let beside = "";
  if (before) {
    const b = median(figures.before[name]);
    beside = `${b.toFixed(2).padStart(10)} ${(b / page).toFixed(2).padStart(11)}x`;
  }
  console.log(`${name.padEnd(16)} ${page.toFixed(2).padStart(8)} ${wide.toFixed(2).padStart(9)} ${ratio.toFixed(2).padStart(7)}x${beside}  ${verdict}`);
}
