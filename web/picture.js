// The picture of a run, drawn from its record (record.js) by the layout of the program's report
// (reports.js, which the build makes from programs.json, the table the native gnuplot picture
// takes too): the panels, what each draws, and the picture as SVG, which the page shows and
// offers as SVG and as PNG. Pure functions, no page: the tests run them in node.
import { extent, reduceForScreen, ticks } from "./record.js";

// "{}" of a title of the table stands for the value of its series, as the report showed it.
function titled(record, title, valueSeries, valueTitle) {
  const s = valueSeries ? record.series(valueSeries) : null;
  if (s && s.count > 0 && valueTitle && valueTitle.includes("{}")) {
    return valueTitle.replace("{}", s.shown[0] || String(s.y[0]));
  }
  return title;
}

// The value as its line showed it ("0.000", "-0.000"): zero to the digits shown.
function shownAsZero(shown) {
  return shown !== "" && /^[-+0.]+$/.test(shown);
}

// What a panel of the table draws of the record: {title, xlabel, ylabel, look, x, y, labels,
// categories}, labels being the digits under each bar.
function panelOf(record, layout) {
  const panel = {
    title: titled(record, layout.title, layout.value_series, layout.value_title),
    xlabel: layout.x,
    ylabel: layout.y,
    look: layout.look,
    x: [],
    y: [],
    labels: [],
    categories: layout.categories || [],
  };
  const s = record.series(layout.series);
  if (!s) return panel;
  if (layout.value) {
    // One value per harmonic, with its pair at the same K, walked together in the order of the
    // dialogue; the constant term (K = 0) is drawn as half its value.
    const pair = record.series(layout.pair);
    let j = 0;
    for (let i = 0; i < s.count; i++) {
      const k = s.x[i];
      const v = s.y[i];
      if (k === 0) {
        panel.x.push(k);
        panel.y.push(v / 2);
      } else if (pair && j < pair.count && pair.x[j] === k) {
        const other = pair.y[j++];
        panel.x.push(k);
        panel.y.push(layout.value === "hypot" ? Math.hypot(v, other) : Math.abs(v));
      }
    }
    return panel;
  }
  if (layout.phase_of) {
    // No phase where the amplitude shows as zero: it is the arctangent of rounding noise.
    const amplitudes = record.series(layout.phase_of);
    const leftOut = [];
    for (let i = 0; i < s.count; i++) {
      let zero = false;
      for (let a = 0; amplitudes && a < amplitudes.count; a++) {
        zero = zero || (amplitudes.x[a] === s.x[i] && shownAsZero(amplitudes.shown[a]));
      }
      if (zero) leftOut.push(String(s.x[i]));
      else {
        panel.x.push(s.x[i]);
        panel.y.push(s.y[i]);
      }
    }
    if (leftOut.length > 0 && layout.note) panel.title += `\n${layout.note.replace("{}", leftOut.join(", "))}`;
    return panel;
  }
  panel.x = s.x;
  panel.y = s.y;
  panel.labels = s.shown.map((shown, i) => shown || String(s.y[i]));
  return panel;
}

// The note of a run that ended with `status` (null: it stopped without one), from the table's
// notes: none after a normal end.
export function endNote(status, ends) {
  if (status === 0) return "";
  if (status === 255) return ends.interrupted;
  if (status >= 106 && status <= 207) return ends.run_time_error.replace("{}", String(status));
  return ends.cut_short; // its output could not be written, or the program stopped
}

// The picture of a run of `program`: {title, panels}; null for a program of none of the reports.
// With `ends` (the table's notes), the title says how a run that did not end normally ended.
export function pictureOf(program, record, programs, { status = 0, ends = null } = {}) {
  const entry = programs[program];
  if (!entry) return null;
  const report = entry.report;
  let title = titled(record, report.title, report.value_series, report.value_title);
  const note = ends ? endNote(status, ends) : "";
  if (note) title += `\n${note}`;
  return { title, panels: report.panels.map((layout) => panelOf(record, layout)) };
}

function escape(text) {
  return String(text).replace(/[&<>"]/g, (c) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;" })[c]);
}

// Lines of text, one under the other, centred at x; `first` marks the first of them.
function lines(text, x, y, size, extra = "", first = "") {
  return String(text)
    .split("\n")
    .map((line, i) => `<text${i === 0 ? first : ""} x="${x}" y="${y + i * (size + 3)}" font-size="${size}" text-anchor="middle"${extra}>${escape(line)}</text>`)
    .join("");
}

// A font size no larger than `size` at which the longest line of `text` fits `width` pixels (a
// glyph of the sans-serif font is taken as 0.6 of the size wide).
function fitting(text, width, size) {
  const longest = Math.max(...String(text).split("\n").map((line) => line.length), 1);
  return Math.max(8, Math.min(size, Math.floor(width / (0.6 * longest))));
}

const number = (v) => (Math.round(v * 100) / 100).toString();

function ranges(panel) {
  const [xLo, xHi] = extent(panel.x);
  const [yLo, yHi] = extent(panel.y);
  let x;
  if (panel.categories.length > 0) x = [-0.6, panel.categories.length - 0.4];
  else if (panel.look === "line") x = xLo === xHi ? [xLo - 1, xHi + 1] : [xLo, xHi];
  else x = [xLo - 0.5, xHi + 0.5];
  let y;
  if (panel.look === "line") {
    const pad = (yHi - yLo) * 0.05 || Math.abs(yHi) * 0.1 || 1;
    y = [yLo - pad, yHi + pad];
  } else {
    // From zero, with room above (and below) for the stems' heads and the bars' values.
    const lo = Math.min(0, yLo);
    const hi = Math.max(0, yHi);
    const pad = (hi - lo) * (panel.look === "bars" ? 0.15 : 0.08) || 1;
    y = [lo < 0 ? lo - pad : lo, hi + pad];
  }
  return { x, y };
}

// One panel at (left, top), `width` by `height` pixels.
function drawPanel(panel, left, top, width, height) {
  const titleLines = panel.title.split("\n").length;
  const labelSize = fitting(panel.ylabel, height - 60 - titleLines * 17, 12);
  const inner = { left: left + 78, right: left + width - 28, top: top + 12 + titleLines * 17, bottom: top + height - 48 };
  const titleSize = fitting(panel.title, width - 8, 14);
  let out = lines(panel.title, left + width / 2, top + 16, titleSize, ' font-weight="bold"', ' class="panel-title"');
  out += `<rect x="${inner.left}" y="${inner.top}" width="${inner.right - inner.left}" height="${inner.bottom - inner.top}" fill="none" stroke="#444"/>`;
  out += lines(panel.xlabel, (inner.left + inner.right) / 2, inner.bottom + 40, 12);
  const middle = (inner.top + inner.bottom) / 2;
  out += `<text x="${left + 14}" y="${middle}" font-size="${labelSize}" text-anchor="middle" transform="rotate(-90 ${left + 14} ${middle})">${escape(panel.ylabel)}</text>`;
  if (panel.x.length === 0) {
    return out + lines("нет значений", (inner.left + inner.right) / 2, middle, 13);
  }
  const { x, y } = ranges(panel);
  const px = (v) => inner.left + ((v - x[0]) / (x[1] - x[0])) * (inner.right - inner.left);
  const py = (v) => inner.bottom - ((v - y[0]) / (y[1] - y[0])) * (inner.bottom - inner.top);
  // The ticks: named bars, whole numbers where the stems stand at whole numbers, else by step.
  let xTicks;
  if (panel.categories.length > 0) xTicks = panel.categories.map((label, i) => ({ value: i, label }));
  else if (panel.look !== "line" && x[1] - x[0] <= 21) {
    xTicks = [];
    for (let k = Math.ceil(x[0]); k <= x[1]; k++) xTicks.push({ value: k, label: String(k) });
  } else xTicks = ticks(x[0], x[1], 6).filter((t) => t.value >= x[0] && t.value <= x[1]);
  for (const t of xTicks) {
    const at = number(px(t.value));
    out += `<line x1="${at}" y1="${inner.top}" x2="${at}" y2="${inner.bottom}" stroke="#ddd"/>`;
    out += `<text x="${at}" y="${inner.bottom + 16}" font-size="11" text-anchor="middle">${escape(t.label)}</text>`;
  }
  for (const t of ticks(y[0], y[1], 5).filter((t) => t.value >= y[0] && t.value <= y[1])) {
    const at = number(py(t.value));
    out += `<line x1="${inner.left}" y1="${at}" x2="${inner.right}" y2="${at}" stroke="#ddd"/>`;
    out += `<text x="${inner.left - 5}" y="${at}" font-size="11" text-anchor="end" dominant-baseline="middle">${escape(t.label)}</text>`;
  }
  if (y[0] < 0 && y[1] > 0) {
    out += `<line x1="${inner.left}" y1="${number(py(0))}" x2="${inner.right}" y2="${number(py(0))}" stroke="#888"/>`;
  }
  const colour = "#1f5fa8";
  if (panel.look === "line") {
    const [xs, ys] = reduceForScreen(panel.x, panel.y, Math.max(1, Math.round(inner.right - inner.left)));
    if (xs.length === 1) {
      out += `<circle cx="${number(px(xs[0]))}" cy="${number(py(ys[0]))}" r="3" fill="${colour}"/>`;
    } else {
      const path = xs.map((v, i) => `${i === 0 ? "M" : "L"}${number(px(v))} ${number(py(ys[i]))}`).join("");
      out += `<path d="${path}" fill="none" stroke="${colour}" stroke-width="2"/>`;
    }
  } else if (panel.look === "stems") {
    for (let i = 0; i < panel.x.length; i++) {
      const cx = number(px(panel.x[i]));
      out += `<line x1="${cx}" y1="${number(py(0))}" x2="${cx}" y2="${number(py(panel.y[i]))}" stroke="${colour}" stroke-width="2"/>`;
      out += `<circle cx="${cx}" cy="${number(py(panel.y[i]))}" r="3.5" fill="${colour}"/>`;
    }
  } else {
    // Each bar carries its value as the report showed it: bars that differ by less than the eye
    // sees still read apart.
    for (let i = 0; i < panel.x.length; i++) {
      const x0 = px(panel.x[i] - 0.3);
      const x1 = px(panel.x[i] + 0.3);
      const top = py(Math.max(0, panel.y[i]));
      const bottom = py(Math.min(0, panel.y[i]));
      out += `<rect x="${number(x0)}" y="${number(top)}" width="${number(x1 - x0)}" height="${number(bottom - top)}" fill="rgba(31,95,168,0.5)" stroke="${colour}"/>`;
      out += `<text class="value" x="${number((x0 + x1) / 2)}" y="${number(top - 6)}" font-size="12" text-anchor="middle">${escape(panel.labels[i] ?? "")}</text>`;
    }
  }
  return out;
}

// The picture as an SVG document: the panels side by side (`columns` of them in a row, all
// by default), each `panelWidth` by `panelHeight` pixels, under the picture's title.
export function svgOf(picture, { panelWidth = 520, panelHeight = 440, columns = picture.panels.length } = {}) {
  const across = Math.max(1, Math.min(columns, picture.panels.length));
  const rows = Math.ceil(picture.panels.length / across);
  const head = 14 + picture.title.split("\n").length * 20;
  const width = across * panelWidth;
  const height = head + rows * panelHeight;
  let body = lines(picture.title, width / 2, 22, fitting(picture.title, width - 8, 16), ' font-weight="bold"');
  picture.panels.forEach((panel, i) => {
    body += drawPanel(panel, (i % across) * panelWidth, head + Math.floor(i / across) * panelHeight, panelWidth, panelHeight);
  });
  return (
    `<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${height}" viewBox="0 0 ${width} ${height}"` +
    ` font-family="DejaVu Sans, Liberation Sans, sans-serif" fill="#111">` +
    `<rect width="100%" height="100%" fill="#fff"/>${body}</svg>`
  );
}
