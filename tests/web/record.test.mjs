// The page's record of a run and its picture, in node: the reduction for the screen against a
// direct search of each column's extremes, the ticks of small and large values, and what each
// report's panels draw of a record built here from values computed independently.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { test } from "node:test";

import { pictureOf, svgOf } from "../../web/picture.js";
import { CSV_HEADER, RunRecord, extent, reduceForScreen, ticks } from "../../web/record.js";

const LISTING = JSON.parse(readFileSync(new URL("../../programs.json", import.meta.url), "utf8"));
const PROGRAMS = LISTING.programs;

// A generator of non-repeating values, the same on every run.
function random(seed) {
  let s = seed >>> 0;
  return () => {
    s = (Math.imul(s, 1664525) + 1013904223) >>> 0;
    return s / 2 ** 32;
  };
}

// A record of the given values, in batches as the worker posts them; `shown` the digits.
function recordOf(values, batch = 3) {
  const r = new RunRecord();
  for (let i = 0; i < values.length; i += batch) {
    const part = values.slice(i, i + batch);
    r.add({
      series: part.map((v) => v[0]),
      hasX: Uint8Array.from(part.map((v) => (v[1] === null ? 0 : 1))),
      x: Float64Array.from(part.map((v) => v[1] ?? 0)),
      y: Float64Array.from(part.map((v) => v[2])),
      shown: part.map((v) => v[3] ?? ""),
      csv: part.map((v) => `${v[0]},${v[1] ?? ""},${v[2]},,${v[3] ?? ""}\n`).join(""),
    });
  }
  return r;
}

test("the reduction keeps each pixel column's first, last, lowest and highest point", () => {
  const next = random(7);
  for (const [n, columns] of [[10, 100], [1_000_000, 800], [150_001, 333], [5000, 1]]) {
    const xs = new Float64Array(n);
    const ys = new Float64Array(n);
    for (let i = 0; i < n; i++) {
      xs[i] = i * 0.0001;
      ys[i] = Math.sin(i / 50) + (next() - 0.5) * 0.1;
    }
    const [kx, ky] = reduceForScreen(xs, ys, columns);
    if (n <= 4 * columns) {
      assert.deepEqual(kx, Array.from(xs));
      continue;
    }
    assert.ok(kx.length <= 4 * columns, `${kx.length} points for ${columns} columns`);
    // Each column's extremes, found directly.
    const [lo, hi] = extent(xs);
    const column = (x) => Math.min(columns - 1, Math.floor(((x - lo) * columns) / (hi - lo)));
    const low = new Map();
    const high = new Map();
    for (let i = 0; i < n; i++) {
      const c = column(xs[i]);
      low.set(c, Math.min(low.get(c) ?? Infinity, ys[i]));
      high.set(c, Math.max(high.get(c) ?? -Infinity, ys[i]));
    }
    const keptLow = new Map();
    const keptHigh = new Map();
    kx.forEach((x, i) => {
      const c = column(x);
      keptLow.set(c, Math.min(keptLow.get(c) ?? Infinity, ky[i]));
      keptHigh.set(c, Math.max(keptHigh.get(c) ?? -Infinity, ky[i]));
    });
    assert.deepEqual(keptLow, low);
    assert.deepEqual(keptHigh, high);
    assert.equal(kx[0], xs[0]);
    assert.equal(kx.at(-1), xs[n - 1]);
  }
});

test("the extent of a million values, and of none", () => {
  const values = new Float64Array(1_000_000).map((_, i) => Math.cos(i));
  let lo = Infinity;
  let hi = -Infinity;
  for (const v of values) [lo, hi] = [Math.min(lo, v), Math.max(hi, v)];
  assert.deepEqual(extent(values), [lo, hi]);
  assert.deepEqual(extent([]), [NaN, NaN]);
  assert.deepEqual(extent([NaN, 2, Infinity, -1]), [-1, 2]);
});

test("ticks read apart and for what they stand, for values as small as 9E-7 and as large as 1E9", () => {
  const cases = [
    [0, 9.9e-7],
    [8.98e-7, 9.02e-7],
    [-1.2, 1.2],
    [0, 150001 * 0.0001],
    [0, 2.5e9],
    [-118.125, 0],
    [0.25, 0.2501],
  ];
  for (const [lo, hi] of cases) {
    const all = ticks(lo, hi);
    assert.ok(all.length >= 3 && all.length <= 12, `${all.length} ticks over [${lo}, ${hi}]`);
    const labels = all.map((t) => t.label);
    assert.equal(new Set(labels).size, labels.length, labels.join(" "));
    const step = all[1].value - all[0].value;
    for (const t of all) {
      assert.ok(t.value >= lo - step * 1e-6 && t.value <= hi + step * 1e-6);
      // The label reads back to its tick, to a small part of the step.
      assert.ok(Math.abs(Number(t.label) - t.value) < step * 1e-6, `${t.label} for ${t.value}`);
      if (t.label === "0") assert.ok(Math.abs(t.value) < step * 1e-6);
    }
  }
});

test("the record keeps its series in the order of the run, and its CSV rows as they came", () => {
  const values = [["Y", 0, 1, "1.00000"], ["A", 0, 2], ["Y", 0.5, -1, "-1.00000"], ["F", null, 250000, "250000"]];
  const r = recordOf(values, 2);
  assert.deepEqual(Array.from(r.series("Y").x), [0, 0.5]);
  assert.deepEqual(r.series("Y").shown, ["1.00000", "-1.00000"]);
  assert.equal(r.series("F").hasX, false);
  assert.equal(r.values, 4);
  assert.equal(r.csv(), CSV_HEADER + values.map((v) => `${v[0]},${v[1] ?? ""},${v[2]},,${v[3] ?? ""}\n`).join(""));
  assert.equal(r.series("nosuch"), null);
});

test("each report's panels: titles, values, amplitudes and phases as the table says", () => {
  const cases = [
    {
      program: "series_synth",
      // A0 = 4, A1 = 3 with B1 = 4, A2 = -2 with B2 = 0; the signal at two instants.
      values: [["A", 0, 4], ["A", 1, 3], ["B", 1, 4], ["A", 2, -2], ["B", 2, 0], ["Y", 0, 9, "9.00000"], ["Y", 0.1, 2, "2.00000"]],
      panels: [[[0, 0.1], [9, 2]], [[0, 1, 2], [2, Math.hypot(3, 4), 2]]],
    },
    {
      program: "series_synth_phase",
      // The magnitude of A(K), whatever its sign: |A(K)| is what the axis says.
      values: [["A", 0, 2], ["A", 1, -2], ["Q", 1, 0.5]],
      panels: [[[], []], [[0, 1], [1, 2]]],
    },
    {
      program: "pulse_harmonics",
      values: [["M", 0, 0.25, "0.250"], ["M", 4, 1e-12, "0.000"], ["M", 5, 0.094, "0.094"], ["QD", 4, -12.5, "-12.529"], ["QD", 5, -16.875, "-16.875"], ["KG", null, 0.483, "0.483"]],
      panels: [[[0, 4, 5], [0.25, 1e-12, 0.094]], [[5], [-16.875]]],
      titles: [/KG = 0\.483$/, null, /\nбез фазы при K = 4: там M = 0\.000$/],
    },
    {
      program: "sampled_spectrum",
      values: [["F", null, 250000, "250000"], ["S", 0, 9.0176e-7, "9.0176419503E-07"], ["S", 1, 9.0031e-7, "9.0031631616E-07"], ["S", 2, 8.9887e-7, "8.9887076201E-07"]],
      panels: [[[0, 1, 2], [9.0176e-7, 9.0031e-7, 8.9887e-7]]],
      titles: [null, /F = 250000 Гц$/],
    },
  ];
  for (const c of cases) {
    const picture = pictureOf(c.program, recordOf(c.values), PROGRAMS);
    const layout = PROGRAMS[c.program].report;
    assert.equal(picture.panels.length, layout.panels.length, c.program);
    picture.panels.forEach((p, i) => {
      assert.deepEqual([Array.from(p.x), Array.from(p.y)], c.panels[i], `${c.program} panel ${i}`);
      assert.equal(p.look, layout.panels[i].look);
      assert.equal(p.ylabel, layout.panels[i].y);
    });
    const titles = [picture.title, ...picture.panels.map((p) => p.title)];
    (c.titles || []).forEach((pattern, i) => {
      if (pattern) assert.match(titles[i], pattern, c.program);
    });
    const svg = svgOf(picture);
    assert.match(svg, /^<svg [^>]*>.*<\/svg>$/s);
    for (const t of titles) for (const line of t.split("\n")) assert.ok(svg.includes(line.replace(/&/g, "&amp;")), line);
  }
  // The bars carry their values as the report showed them.
  const bars = svgOf(pictureOf("sampled_spectrum", recordOf(cases[3].values), PROGRAMS));
  const labels = [...bars.matchAll(/<text class="value"[^>]*>([^<]*)</g)].map((m) => m[1]);
  assert.deepEqual(labels, ["9.0176419503E-07", "9.0031631616E-07", "8.9887076201E-07"]);
  assert.equal(pictureOf("nosuch", new RunRecord(), PROGRAMS), null);
});

test("the title of a run that did not end normally says how it ended", () => {
  const ends = LISTING.report_ends;
  const title = PROGRAMS.fft_demo.report.title;
  for (const [status, note] of [
    [0, null],
    [255, ends.interrupted],
    [106, ends.run_time_error.replace("{}", "106")],
    [200, ends.run_time_error.replace("{}", "200")],
    [4, ends.cut_short],
    [null, ends.cut_short],
  ]) {
    const picture = pictureOf("fft_demo", new RunRecord(), PROGRAMS, { status, ends });
    assert.equal(picture.title, note === null ? title : `${title}\n${note}`, String(status));
  }
});

test("a signal of a million instants is drawn as a path of the screen's size, its extremes in it", () => {
  const n = 1_000_000;
  const r = new RunRecord();
  const batch = { series: [], hasX: new Uint8Array(n).fill(1), x: new Float64Array(n), y: new Float64Array(n), shown: [], csv: "" };
  for (let i = 0; i < n; i++) {
    batch.series.push("Y");
    batch.shown.push("");
    batch.x[i] = i * 1e-6;
    batch.y[i] = i === 777_777 ? 3 : Math.sin(i / 1000);
  }
  r.add(batch);
  const svg = svgOf(pictureOf("series_synth", r, PROGRAMS), { panelWidth: 600 });
  const path = /<path d="([^"]*)"/.exec(svg)[1];
  const points = path.split(/[ML]/).filter(Boolean).map((p) => p.split(" ").map(Number));
  assert.ok(points.length > 500 && points.length <= 4 * 600, `${points.length} points`);
  // The spike's top is the highest point drawn.
  const top = Math.min(...points.map((p) => p[1]));
  const spikeTop = points.filter((p) => p[1] === top);
  assert.equal(spikeTop.length, 1);
});
