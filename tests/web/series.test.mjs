// The page's series reader over the golden transcripts and over the screen effects it must undo.
import assert from "node:assert/strict";
import { test } from "node:test";

import { chartsOf, programOf, readSeries, screenLines, toCsv } from "../../web/series.js";
import { readTranscript, screenText, transcripts, GOLDEN } from "./transcripts.mjs";

const golden = (name) => readTranscript(GOLDEN + name);
const values = (rows, series) => rows.filter((r) => r.series === series).map((r) => [r.x, r.y]);

test("every golden transcript is told as its own program", () => {
  const all = transcripts();
  assert.equal(all.length, 19);
  for (const t of all) {
    const { program } = readSeries(screenText(t), t.program);
    assert.equal(program, t.program, t.name);
  }
});

test("a synthesis run gives one Y row per printed instant, the digits as printed", () => {
  for (const t of transcripts().filter((x) => x.program.startsWith("series_synth"))) {
    // The printed lines, cut at their own "=" by hand.
    const expected = t.screen
      .filter((l) => l.startsWith("Y("))
      .map((l) => [l.slice(2, l.indexOf(")")), l.slice(l.indexOf("=") + 1).trim()]);
    assert.deepEqual(values(readSeries(screenText(t)).rows, "Y"), expected, t.name);
  }
  assert.deepEqual(values(readSeries(screenText(golden("series_synth/cosine.txt"))).rows, "Y"), [
    ["0.000", "1.00000"],
    ["0.125", "0.70711"],
    ["0.250", "0.00000"],
    ["0.375", "-0.70711"],
    ["0.500", "-1.00000"],
  ]);
});

test("the entered harmonics: A0/2 at 0, then each amplitude", () => {
  const cases = [
    // A0 = 0, then A1..A6 = 1..6 with B = 0.
    ["series_synth/six_harmonics.txt", [["0", "0"], ["1", "1"], ["2", "2"], ["3", "3"], ["4", "4"], ["5", "5"], ["6", "6"]]],
    // "3 7" for N and "0.5 0.25" for A3: the first token of each answer counts.
    ["series_synth/rest_of_line_discarded.txt", [["0", "0.5"], ["1", "1"], ["2", "0"], ["3", "0.5"]]],
    // The amplitudes of the phase form: A0 = 2, A1..A6 = 1, A7 = 10.
    ["series_synth_phase/seven_harmonics.txt", [["0", "1"], ...[1, 2, 3, 4, 5, 6].map((k) => [String(k), "1"]), ["7", "10"]]],
    // No harmonics: the constant term alone.
    ["series_synth/tenths.txt", [["0", "1"]]],
  ];
  for (const [name, expected] of cases) {
    const t = golden(name);
    assert.deepEqual(values(readSeries(screenText(t), t.program).rows, "A"), expected, name);
  }
  // A cosine and a sine coefficient: the amplitude is their hypotenuse.
  const text = ["введите число гармоник", "1", "введите A0", "0", "введите A1", "3", "введите B1", "4", ""].join("\r\n");
  assert.deepEqual(values(readSeries(text, "series_synth").rows, "A"), [["0", "0"], ["1", "5"]]);
});

test("fft_demo: MG and QD of the forward transform, X of the inverse, against K", () => {
  const { rows } = readSeries(screenText(golden("fft_demo.txt")));
  const k = (n) => Array.from({ length: n }, (_, i) => String(i + 1));
  const zip = (xs, ys) => xs.map((x, i) => [x, ys[i]]);
  assert.deepEqual(values(rows, "MG"), zip(k(6), ["0.500", "0.451", "0.320", "0.152", "0.000", "0.094"]));
  assert.deepEqual(values(rows, "QD"), zip(k(6), ["0.000", "-39.375", "-78.750", "-118.125", "0.000", "-16.875"]));
  assert.deepEqual(values(rows, "X"), zip(k(10), ["1.000", "1.000", "1.000", "1.000", "1.000", "1.000", "1.000", "1.000", "0.000", "-0.000"]));
});

test("pulse_harmonics: M0..M5 and QD1..QD5", () => {
  const { rows } = readSeries(screenText(golden("pulse_harmonics.txt")));
  assert.deepEqual(values(rows, "M"), [["0", "0.250"], ["1", "0.451"], ["2", "0.320"], ["3", "0.152"], ["4", "0.000"], ["5", "0.094"]]);
  assert.deepEqual(values(rows, "QD"), [["1", "-39.375"], ["2", "-78.750"], ["3", "-118.125"], ["4", "-12.529"], ["5", "-16.875"]]);
});

test("sampled_spectrum: S0, S1, S2 and the frequency", () => {
  const { rows } = readSeries(screenText(golden("sampled_spectrum.txt")));
  assert.deepEqual(values(rows, "S"), [["0", "9.0176419503E-07"], ["1", "9.0031631616E-07"], ["2", "8.9887076201E-07"]]);
  assert.deepEqual(values(rows, "F"), [["0", "250000"]]);
  const [chart] = chartsOf(readSeries(screenText(golden("sampled_spectrum.txt"))));
  assert.match(chart.title, /F=250000/);
  assert.deepEqual(chart.points, [[0, 1, 2], [9.0176419503e-7, 9.0031631616e-7, 8.9887076201e-7]]);
});

test("the echo of the editing keys leaves the line as it was entered", () => {
  const cases = [
    ["1\b \b2\r\n", ["2"]],
    ["99\b \b\b \b5\r\n", ["5"]], // Esc erases the whole line, character by character
    ["abc\rX\r\n", ["Xbc"]], // CR returns to the line's start and overwrites
    ["a\r\n\r\nb", ["a", "", "b"]],
    ["\b\b\bq\r\n", ["q"]], // never left of the line's start
  ];
  for (const [text, lines] of cases) assert.deepEqual(screenLines(text), lines, JSON.stringify(text));
  // A corrected answer counts as corrected.
  const typed = ["введите число гармоник", "1", "введите A0", "7\b \b4", "введите A1", "1", "введите B1", "0", ""].join("\r\n");
  assert.deepEqual(values(readSeries(typed, "series_synth").rows, "A"), [["0", "2"], ["1", "1"]]);
});

test("a run cut short: the values printed until then, nothing after", () => {
  const t = golden("series_synth/overflow.txt");
  const { rows } = readSeries(screenText(t), t.program);
  assert.deepEqual(values(rows, "Y"), []);
  const cut = "введите число гармоник\r\n0\r\nвведите A0\r\n2\r\nY(0.000)=  1.00000\r\nY(0.100)=  1.00000\r\n^C\r\n";
  assert.deepEqual(values(readSeries(cut, "series_synth").rows, "Y"), [["0.000", "1.00000"], ["0.100", "1.00000"]]);
  // A malformed answer gives no amplitude for its harmonic.
  const bad = "введите число гармоник\r\n1\r\nвведите A0\r\n1.5.5\r\nRuntime error 106 at 0000:1234.\r\n";
  assert.deepEqual(values(readSeries(bad, "series_synth").rows, "A"), []);
});

test("text of none of the programs gives no series", () => {
  for (const text of ["", "hello\r\n", "K= 1 X=  8.000\r\n"]) {
    const result = readSeries(text);
    assert.equal(result.program, null);
    assert.deepEqual(result.rows, []);
    assert.deepEqual(chartsOf(result), []);
  }
  assert.equal(programOf(["введите число гармоник", "0"]), "synthesis");
});

test("CSV in long form", () => {
  const rows = [{ series: "Y", x: "0.000", y: "1.00000" }, { series: "Y", x: "0.100", y: "-0.50000" }];
  assert.equal(toCsv(rows), "series,x,y\nY,0.000,1.00000\nY,0.100,-0.50000\n");
  assert.equal(toCsv([]), "series,x,y\n");
});

test("the charts of a synthesis: the signal as a line over T, ordered by T", () => {
  const text = ["введите число гармоник", "0", "введите A0", "2", "Y(0.200)=  1.00000", "Y(0.100)=  1.00000", ""].join("\r\n");
  const charts = chartsOf(readSeries(text, "series_synth"));
  assert.deepEqual(charts.map((c) => [c.series, c.kind]), [["Y", "line"], ["A", "bars"]]);
  assert.deepEqual(charts[0].points, [[0.1, 0.2], [1, 1]]);
});
