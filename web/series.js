// The series of a run, read from its transcript: what the program showed, prompts and echo
// included, as UTF-8 text. Pure functions, no page: the page draws what readSeries() gives, and
// the tests run it over the golden transcripts in node.
//
// The result is in long form, one row per value, as the CSV of a run is written
// (`series,x,y`): {series, x, y} with x and y as text, the digits as the program printed them
// (or, for the amplitudes of the entered harmonics, as computed from the typed values).
// Everything the page needs from a transcript passes through readSeries(), so that a reader
// built elsewhere (a WebAssembly build of the plot tool's reader) can take its place.

const NUMBER = String.raw`[-+]?(?:\d+\.?\d*|\.\d+)(?:[Ee][-+]?\d+)?`;

// The screen lines of the output: CR returns to the start of the line, LF goes to the next,
// Backspace steps back so that the echo "\b \b" of an erased character leaves no trace; the
// blanks at a line's end are dropped.
export function screenLines(text) {
  const lines = [];
  let line = [];
  let column = 0;
  for (const ch of text) {
    if (ch === "\r") {
      column = 0;
    } else if (ch === "\n") {
      lines.push(line.join("").trimEnd());
      line = [];
      column = 0;
    } else if (ch === "\b") {
      column = Math.max(0, column - 1);
    } else {
      while (line.length < column) line.push(" ");
      line[column++] = ch;
    }
  }
  if (line.length) lines.push(line.join("").trimEnd());
  return lines;
}

// Which of the five programs showed this transcript, by the texts only it shows; null for none.
export function programOf(lines) {
  const has = (text) => lines.some((l) => l.includes(text));
  if (has("результаты прямого быстрого преобразования фурье")) return "fft_demo";
  if (has("постоянная составляющая M0=")) return "pulse_harmonics";
  if (has("число интервалов разбиения N=")) return "sampled_spectrum";
  if (has("введите фазу в радианах Q")) return "series_synth_phase";
  if (has("введите B")) return "series_synth";
  if (has("введите число гармоник")) return "synthesis"; // no harmonic asked for: either one
  return null;
}

// The labelled values of a line, "K= 1 X=  8.000" → [["K", "1"], ["X", "8.000"]].
function labelled(line) {
  const values = [];
  const pattern = new RegExp(String.raw`([A-Z][A-Z0-9]*)=\s*(${NUMBER})`, "g");
  for (let m; (m = pattern.exec(line)); ) values.push([m[1], m[2]]);
  return values;
}

function numberText(value) {
  return String(Number(value.toPrecision(12)));
}

function synthesis(lines, rows, program) {
  for (const line of lines) {
    const m = new RegExp(String.raw`^Y\(\s*(${NUMBER})\)=\s*(${NUMBER})$`).exec(line);
    if (m) rows.push({ series: "Y", x: m[1], y: m[2] });
  }
  // The entered harmonics, from the answers echoed under their prompts: the constant term at
  // 0 (A0/2, since the signal is A0/2 plus the harmonics), then each harmonic's amplitude.
  const typed = new Map();
  for (let i = 0; i + 1 < lines.length; i++) {
    const m = /^введите (?:фазу в радианах )?([ABQ]\d+)$/.exec(lines[i]);
    if (!m) continue;
    const token = lines[i + 1].trim().split(/\s+/)[0] || "";
    if (new RegExp(`^${NUMBER}$`).test(token)) typed.set(m[1], Number(token));
  }
  if (typed.has("A0")) rows.push({ series: "A", x: "0", y: numberText(typed.get("A0") / 2) });
  for (let k = 1; typed.has(`A${k}`); k++) {
    const a = typed.get(`A${k}`);
    let amplitude;
    if (program === "series_synth_phase") {
      if (!typed.has(`Q${k}`)) break;
      amplitude = Math.abs(a);
    } else {
      if (!typed.has(`B${k}`)) break;
      amplitude = Math.hypot(a, typed.get(`B${k}`));
    }
    rows.push({ series: "A", x: String(k), y: numberText(amplitude) });
  }
}

function fftDemo(lines, rows) {
  // The forward transform's lines come first, the inverse's after their heading.
  let inverse = false;
  let k = null;
  for (const line of lines) {
    if (line.includes("результаты обратного")) inverse = true;
    for (const [name, value] of labelled(line)) {
      if (name === "K") k = value;
      else if (k === null) continue;
      else if (!inverse && (name === "MG" || name === "QD")) rows.push({ series: name, x: k, y: value });
      else if (inverse && name === "X") rows.push({ series: "X", x: k, y: value });
    }
  }
}

function pulseHarmonics(lines, rows) {
  for (const line of lines) {
    for (const [name, value] of labelled(line)) {
      const m = /^(M|QD)(\d)$/.exec(name);
      if (m) rows.push({ series: m[1], x: m[2], y: value });
    }
  }
}

function sampledSpectrum(lines, rows) {
  for (const line of lines) {
    for (const [name, value] of labelled(line)) {
      const m = /^S(\d)$/.exec(name);
      if (m) rows.push({ series: "S", x: m[1], y: value });
      else if (name === "F") rows.push({ series: "F", x: "0", y: value });
    }
  }
}

// The series of a transcript: {program, rows}. `program`, when the caller knows it, is used
// where the transcript alone cannot tell (a synthesis with no harmonics).
export function readSeries(text, program = null) {
  const lines = screenLines(text);
  const found = programOf(lines);
  const name = found === "synthesis" || found === null ? program || found : found;
  const rows = [];
  if (name === "fft_demo") fftDemo(lines, rows);
  else if (name === "pulse_harmonics") pulseHarmonics(lines, rows);
  else if (name === "sampled_spectrum") sampledSpectrum(lines, rows);
  else if (name === "series_synth" || name === "series_synth_phase" || name === "synthesis")
    synthesis(lines, rows, name);
  return { program: name, rows };
}

// The rows as CSV in long form, with its header line.
export function toCsv(rows) {
  return ["series,x,y", ...rows.map((r) => `${r.series},${r.x},${r.y}`)].join("\n") + "\n";
}

// What the page draws of a run: charts of {title, x, y, series, kind ("line" or "bars"), points
// [[x...], [y...]]}, only for series that have values.
export function chartsOf({ program, rows }) {
  const points = (series) => {
    const pairs = rows.filter((r) => r.series === series).map((r) => [Number(r.x), Number(r.y)]);
    if (series === "Y") pairs.sort((a, b) => a[0] - b[0]); // a negative step runs backwards
    return [pairs.map((p) => p[0]), pairs.map((p) => p[1])];
  };
  const frequency = rows.find((r) => r.series === "F");
  const all = {
    synthesis: [
      { title: "сигнал Y(T)", x: "T", y: "Y(T)", series: "Y", kind: "line" },
      { title: "амплитуды гармоник (A0/2 при 0)", x: "номер гармоники", y: "амплитуда", series: "A", kind: "bars" },
    ],
    fft_demo: [
      { title: "модули MG прямого преобразования", x: "K", y: "MG", series: "MG", kind: "bars" },
      { title: "фазы QD прямого преобразования, градусы", x: "K", y: "QD", series: "QD", kind: "bars" },
      { title: "восстановленные отсчеты X", x: "K", y: "X", series: "X", kind: "bars" },
    ],
    pulse_harmonics: [
      { title: "амплитуды M0..M5", x: "номер гармоники", y: "M", series: "M", kind: "bars" },
      { title: "фазовые сдвиги QD1..QD5, градусы", x: "номер гармоники", y: "QD", series: "QD", kind: "bars" },
    ],
    sampled_spectrum: [
      {
        title: `амплитуды S0, S1, S2${frequency ? ` при F=${frequency.y} Гц` : ""}`,
        x: "0 решетчатая, 1 ступенчатая, 2 кусочно-линейная",
        y: "S",
        series: "S",
        kind: "bars",
      },
    ],
  };
  const synth = ["series_synth", "series_synth_phase", "synthesis"].includes(program);
  return (all[synth ? "synthesis" : program] || [])
    .map((c) => ({ ...c, points: points(c.series) }))
    .filter((c) => c.points[0].length > 0);
}
