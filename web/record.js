// The record of a run as the program in the worker hands it over (program_worker.js, "record"
// messages): for each series its values in the order of the run, x and y exactly (doubles), the
// digits its line showed, and the rows of the CSV as the native --csv writes them. Pure
// functions and data, no page: the tests run them in node.

// The first line of the CSV, as the native programs write it.
export const CSV_HEADER = "series,x,y,x_shown,y_shown\n";

class Series {
  constructor(name) {
    this.name = name;
    this.count = 0;
    this.xs = new Float64Array(64);
    this.ys = new Float64Array(64);
    this.hasX = true;
    this.shown = [];
  }

  push(hasX, x, y, shown) {
    if (this.count === this.xs.length) {
      const grow = (old) => {
        const bigger = new Float64Array(old.length * 2);
        bigger.set(old);
        return bigger;
      };
      this.xs = grow(this.xs);
      this.ys = grow(this.ys);
    }
    this.xs[this.count] = x;
    this.ys[this.count] = y;
    this.shown.push(shown);
    this.hasX = this.hasX && hasX;
    this.count++;
  }

  get x() {
    return this.xs.subarray(0, this.count);
  }

  get y() {
    return this.ys.subarray(0, this.count);
  }
}

export class RunRecord {
  constructor() {
    this.all = new Map();
    this.rows = [];
    this.values = 0;
  }

  // One "record" message of the worker.
  add({ series, hasX, x, y, shown, csv }) {
    for (let i = 0; i < series.length; i++) {
      let s = this.all.get(series[i]);
      if (!s) this.all.set(series[i], (s = new Series(series[i])));
      s.push(hasX[i] !== 0, x[i], y[i], shown[i]);
    }
    this.values += series.length;
    this.rows.push(csv);
  }

  series(name) {
    return this.all.get(name) || null;
  }

  // The whole record as the CSV of the native --csv.
  csv() {
    return CSV_HEADER + this.rows.join("");
  }
}

// The lowest and the highest of the values (NaN and the infinities left out), without spreading
// them over the stack: [NaN, NaN] for none.
export function extent(values) {
  let lo = Infinity;
  let hi = -Infinity;
  for (let i = 0; i < values.length; i++) {
    const v = values[i];
    if (!Number.isFinite(v)) continue;
    if (v < lo) lo = v;
    if (v > hi) hi = v;
  }
  return lo <= hi ? [lo, hi] : [NaN, NaN];
}

// The points of a curve reduced for a screen of `columns` pixel columns: of each run of points in
// one column, the first, the lowest, the highest and the last, in their order. Every extreme is
// kept at the resolution drawn; a curve of few points is kept whole.
export function reduceForScreen(xs, ys, columns) {
  const n = xs.length;
  if (n <= 4 * columns) return [Array.from(xs), Array.from(ys)];
  const [lo, hi] = extent(xs);
  const scale = hi > lo ? columns / (hi - lo) : 0;
  const keptX = [];
  const keptY = [];
  let start = 0;
  const flush = (end) => {
    let low = start;
    let high = start;
    for (let i = start; i < end; i++) {
      if (ys[i] < ys[low]) low = i;
      if (ys[i] > ys[high]) high = i;
    }
    const kept = [...new Set([start, low, high, end - 1])].sort((a, b) => a - b);
    for (const i of kept) {
      keptX.push(xs[i]);
      keptY.push(ys[i]);
    }
  };
  let column = Math.min(columns - 1, Math.floor((xs[0] - lo) * scale));
  for (let i = 1; i < n; i++) {
    const c = Math.min(columns - 1, Math.floor((xs[i] - lo) * scale));
    if (c !== column) {
      flush(i);
      start = i;
      column = c;
    }
  }
  flush(n);
  return [keptX, keptY];
}

// About `count` ticks over [lo, hi] at a step of 1, 2 or 5 times a power of ten, each with its
// label: as many decimals as the step needs, and the exponent form for values as small as 9E-7
// or as large as 1E7, so that no two ticks read alike and none reads "0" but zero.
export function ticks(lo, hi, count = 5) {
  if (!(hi > lo)) {
    const v = Number.isFinite(lo) ? lo : 0;
    return [{ value: v, label: tickLabel(v, Math.abs(v) || 1) }];
  }
  const raw = (hi - lo) / count;
  const power = 10 ** Math.floor(Math.log10(raw));
  const step = [1, 2, 5, 10].map((m) => m * power).find((s) => s >= raw) || 10 * power;
  const out = [];
  for (let k = Math.ceil(lo / step - 1e-9); k * step <= hi + step * 1e-9; k++) {
    const value = k * step;
    out.push({ value, label: tickLabel(value, step, Math.max(Math.abs(lo), Math.abs(hi))) });
  }
  return out;
}

function tickLabel(value, step, largest = Math.abs(value)) {
  if (value === 0 || Math.abs(value) < step * 1e-9) return "0";
  const stepPower = Math.floor(Math.log10(step) + 1e-9);
  const largePower = Math.floor(Math.log10(largest) + 1e-9);
  if (largePower >= 7 || largePower <= -4) {
    // Every label of the axis with the mantissa digits down to the step's, as the largest needs.
    return value.toExponential(Math.min(Math.max(0, largePower - stepPower), 20));
  }
  return value.toFixed(Math.max(0, -stepPower));
}
