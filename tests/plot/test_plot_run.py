"""plot_run as users meet it: the golden transcripts, real runs of the programs piped into it,
the pictures gnuplot makes of them, and every way it fails.

The paths come from the environment: PLOT_RUN, GOLDEN (the golden transcripts' folder) and the
five programs (FFT_DEMO, PULSE_HARMONICS, SAMPLED_SPECTRUM, SERIES_SYNTH, SERIES_SYNTH_PHASE).
"""

import csv
import fcntl
import io
import os
import pathlib
import re
import select
import shutil
import struct
import subprocess
import tempfile
import termios
import time
import unittest
import xml.etree.ElementTree as ET

from program_runs import DEFAULT_ENV

TIMEOUT = 60
GOLDEN = pathlib.Path(os.environ.get("GOLDEN", "."))
HAVE_GNUPLOT = shutil.which("gnuplot", path=DEFAULT_ENV["PATH"]) is not None

# A square wave's first harmonics over one period of 101 instants: N = 3, A0 = 0, B1 = 1,
# B3 = 0.333, F = 1, DT = 0.01, T0 = 0.03, TM = 1.03, then Enter at the final wait. The ends lie
# off gnuplot's tics, so an axis widened to its tics would show.
HARMONICS_101 = b"3\n0\n0\n1\n0\n0\n0\n0.333\n1\n0.01\n0.03\n1.03\n\n"
# An overflow at the fourth instant: 2*pi*F*T exceeds the range for T = 3.
OVERFLOW_AT_3 = b"0\n2\n1E37\n1\n0\n10\n"


def program(name):
    path = os.environ.get(name.upper())
    if not path:
        raise unittest.SkipTest(f"{name.upper()} is not set")
    return path


def run_piped(path, data):
    """(status, stdout) of the program at `path` with `data` on its standard input."""
    p = subprocess.run([path], input=data, capture_output=True, timeout=TIMEOUT, env=DEFAULT_ENV)
    return p.returncode, p.stdout


def plot_run(*args, stdin=b"", env=None, cwd=None):
    p = subprocess.run([program("plot_run"), *args], input=stdin, capture_output=True,
                       timeout=TIMEOUT, env={**DEFAULT_ENV, **(env or {})}, cwd=cwd)
    return p.returncode, p.stdout, p.stderr.decode("utf-8", "replace")


def csv_rows(data):
    rows = list(csv.reader(io.StringIO(data.decode("ascii"))))
    return rows[0], [tuple(r) for r in rows[1:]]


def by_series(rows):
    series = {}
    for name, x, y in rows:
        series.setdefault(name, []).append((x, y))
    return series


# The series of a golden transcript, read here from its screen lines by patterns of their own.
def golden_screen(path):
    """(program, [(typed, text)]) of an annotated golden file."""
    name, lines = None, []
    for line in path.read_text(encoding="utf-8").splitlines():
        if line.startswith("# program:"):
            name = line.split(":", 1)[1].strip()
        elif line.startswith("#"):
            continue
        elif line.startswith(">"):
            lines.append((True, line[2:] if line.startswith("> ") else line[1:]))
        else:
            lines.append((False, line))
    return name, lines


def expected_series(name, lines):
    s = {}

    def add(series, x, y):
        s.setdefault(series, []).append((x, y))

    if name in ("series_synth", "series_synth_phase"):
        prompts = {"введите частоту F": "F", "введите шаг выдачи сигнала по времени DT": "DT",
                   "введите начальное время T0": "T0", "введите максимальное время TM": "TM"}
        pending = None
        for typed, text in lines:
            if typed:
                if pending and text.split():
                    add(*pending, text.split()[0])
                    pending = None
                continue
            m = re.fullmatch(r"введите (A|B|фазу в радианах Q)(\d+)", text)
            if m:
                pending = ({"A": "A", "B": "B"}.get(m.group(1), "Q"), m.group(2))
            elif text in prompts:
                pending = (prompts[text], "")
            m = re.fullmatch(r"Y\((\S+)\)=\s*(\S+)", text)
            if m:
                add("Y", m.group(1), m.group(2))
    elif name == "fft_demo":
        table = None
        for _, text in lines:
            if "прямого" in text:
                table = ""
            elif "обратного" in text:
                table = "_inverse"
            m = re.fullmatch(r"K=\s*(\d+) X=\s*(\S+) Y=\s*(\S+)", text)
            if m:
                k = m.group(1)
                add("X" + table, k, m.group(2))
                add("Y" + table, k, m.group(3))
            m = re.fullmatch(r"MG=\s*(\S+) QD=\s*(\S+)", text)
            if m:
                add("MG", k, m.group(1))
                add("QD", k, m.group(2))
    elif name == "pulse_harmonics":
        for _, text in lines:
            m = re.fullmatch(r".* (M|S|QD|Q)(\d)=\s*(\S+)", text)
            if m:
                add(m.group(1), m.group(2), m.group(3))
            m = re.fullmatch(r".* (KG|YT)(?:\(T\))?=\s*(\S+)", text)
            if m:
                add(m.group(1), "", m.group(2))
    elif name == "sampled_spectrum":
        for _, text in lines:
            m = re.fullmatch(r".* (N|N1|M|T|F|FI|FID|S0|S1|S2)=\s*(\S+)", text)
            if m:
                if m.group(1).startswith("S"):
                    add("S", m.group(1)[1], m.group(2))
                else:
                    add(m.group(1), "", m.group(2))
    return s


def golden_files():
    return sorted(p for p in GOLDEN.glob("**/*.txt") if p.name != "CMakeLists.txt")


class GoldenTranscripts(unittest.TestCase):
    def test_every_golden_transcript_gives_its_series(self):
        files = golden_files()
        self.assertGreaterEqual(len(files), 19)
        for path in files:
            with self.subTest(transcript=path.name):
                name, lines = golden_screen(path)
                status, out, err = plot_run(str(path), "--csv", "-")
                self.assertEqual(status, 0, err)
                header, rows = csv_rows(out)
                self.assertEqual(header, ["series", "x", "y"])
                got = by_series(rows)
                expected = expected_series(name, lines)
                self.assertTrue(expected)
                for series, values in expected.items():
                    self.assertEqual(got.get(series), values, series)
                self.assertEqual(set(got), set(expected))
                self.assertIn(f"a transcript of {name} in UTF-8", err)

    def test_the_raw_screen_in_every_character_set(self):
        # What the program writes (CR LF, no annotation), in each set the console knows.
        for path in [GOLDEN / "pulse_harmonics.txt", GOLDEN / "series_synth" / "cosine.txt"]:
            name, lines = golden_screen(path)
            screen = "".join(text + "\r\n" for _, text in lines)
            _, reference, _ = plot_run(str(path), "--csv", "-")
            for codec, charset in [("utf-8", "UTF-8"), ("cp866", "CP866"), ("koi8_r", "KOI8-R"),
                                   ("cp1251", "CP1251"), ("iso8859_5", "ISO-8859-5")]:
                with self.subTest(transcript=path.name, charset=charset):
                    status, out, err = plot_run("--csv", "-", stdin=screen.encode(codec))
                    self.assertEqual(status, 0, err)
                    self.assertEqual(out, reference)
                    self.assertIn(f"standard input: a transcript of {name} in {charset}", err)


@unittest.skipUnless(HAVE_GNUPLOT, "gnuplot is not installed")
class Pictures(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        self.path = pathlib.Path(self.dir.name)

    def synth_run(self, answers):
        status, stdout = run_piped(program("series_synth"), answers)
        lines = stdout.decode("utf-8").split("\n")
        signal = [m.groups() for m in map(re.compile(r"Y\((\S+)\)=\s*(\S+)").fullmatch, lines) if m]
        return status, stdout, signal

    def test_csv_of_a_run_of_101_instants(self):
        run_status, screen, signal = self.synth_run(HARMONICS_101)
        self.assertEqual(run_status, 0)
        self.assertEqual(len(signal), 101)
        status, out, err = plot_run("--csv", "-", stdin=screen)
        self.assertEqual(status, 0, err)
        self.assertTrue(out.startswith(b"series,x,y\n"))
        self.assertNotIn(b"\r", out)
        header, rows = csv_rows(out)
        series = by_series(rows)
        self.assertEqual(series["Y"], signal)
        self.assertEqual(series["A"], [("0", "0"), ("1", "0"), ("2", "0"), ("3", "0")])
        self.assertEqual(series["B"], [("1", "1"), ("2", "0"), ("3", "0.333")])
        self.assertEqual(series["DT"], [("", "0.01")])
        # A decimal point, never a comma, and every value reads as a number.
        for _, x, y in rows:
            float(y)
            if x:
                float(x)

    def test_svg_of_it_holds_one_curve_across_the_whole_t_axis(self):
        _, screen, signal = self.synth_run(HARMONICS_101)
        target = self.path / "signal.svg"
        status, _, err = plot_run("-o", str(target), stdin=screen)
        self.assertEqual(status, 0, err)
        root = ET.parse(target).getroot()  # well-formed XML, or this raises
        ns = "{http://www.w3.org/2000/svg}"
        self.assertEqual(root.tag, ns + "svg")
        texts = "".join(root.itertext())
        for label in ["Сигнал Y(T)", "T, с", "Линейчатый спектр", "номер гармоники K"]:
            self.assertIn(label, texts)

        def vertices(d):
            return [tuple(map(float, p.split(","))) for p in re.findall(r"[-\d.]+,[-\d.]+", d)]

        curves = []
        for group in root.iter(ns + "g"):
            if (group.get("id") or "").startswith("gnuplot_plot_"):
                for path in group.iter(ns + "path"):
                    d = path.get("d")
                    # A curve is one unbroken line; stems are pieces, each with a move of its own.
                    if d.count("M") == 1 and len(vertices(d)) > 2:
                        curves.append(vertices(d))
        self.assertEqual(len(curves), 1)
        curve = curves[0]
        self.assertEqual(len(curve), 101)
        # The frame of the first panel: a closed path, its left and right edges the T axis' ends.
        frame = next(vertices(p.get("d")) for p in root.iter(ns + "path")
                     if p.get("d", "").strip().endswith("Z"))
        left, right = min(x for x, _ in frame), max(x for x, _ in frame)
        self.assertAlmostEqual(curve[0][0], left, places=1)
        self.assertAlmostEqual(curve[-1][0], right, places=1)
        xs = [x for x, _ in curve]
        self.assertEqual(xs, sorted(xs))

    def test_png_and_pdf_by_the_extension(self):
        _, screen = run_piped(program("fft_demo"), b"\n")
        for name, magic in [("spectrum.png", b"\x89PNG\r\n\x1a\n"), ("spectrum.PDF", b"%PDF-")]:
            with self.subTest(file=name):
                target = self.path / name
                status, out, err = plot_run("-o", str(target), stdin=screen)
                self.assertEqual(status, 0, err)
                self.assertEqual(out, b"")
                self.assertTrue(target.read_bytes().startswith(magic))
                self.assertIn("a transcript of fft_demo", err)

    def test_a_run_time_error_in_the_middle(self):
        run_status, screen, signal = self.synth_run(OVERFLOW_AT_3)
        self.assertEqual(run_status, 205)
        self.assertEqual([t for t, _ in signal], ["0.000", "1.000", "2.000"])
        transcript = self.path / "run.txt"
        transcript.write_bytes(screen)
        status, out, err = plot_run(str(transcript), "--csv", "-")
        self.assertEqual(status, 0, err)
        self.assertEqual(by_series(csv_rows(out)[1])["Y"], signal)
        self.assertIn("ended with run-time error 205", err)
        status, _, err = plot_run(str(transcript), "-o", str(self.path / "run.svg"))
        self.assertEqual(status, 0, err)
        svg = (self.path / "run.svg").read_text(encoding="utf-8")
        ET.fromstring(svg)
        self.assertIn("выполнение прервано ошибкой 205", svg)

    def test_text_picture_at_the_terminals_width(self):
        _, screen = run_piped(program("pulse_harmonics"), b"\n")
        transcript = self.path / "run.txt"
        transcript.write_bytes(screen)
        for columns in [60, 100, 150]:
            with self.subTest(columns=columns):
                output = at_a_terminal([program("plot_run"), str(transcript)], columns)
                lines = output.decode("utf-8").replace("\r\n", "\n").split("\n")
                widest = max(len(line) for line in lines)
                self.assertLessEqual(widest, columns)
                self.assertGreaterEqual(widest, columns - 2)
                self.assertIn("Амплитуды M0..M5", output.decode("utf-8"))
        # Piped, the width is $COLUMNS or --width.
        status, out, err = plot_run(str(transcript), env={"COLUMNS": "70"})
        self.assertEqual(status, 0, err)
        self.assertEqual(max(map(len, out.decode("utf-8").split("\n"))), 70)
        status, out, err = plot_run(str(transcript), "-o", "-", "--width", "90")
        self.assertEqual(max(map(len, out.decode("utf-8").split("\n"))), 90)

    def test_text_picture_in_the_locales_character_set(self):
        _, screen = run_piped(program("fft_demo"), b"\n")
        locales = self.path / "locales"
        locales.mkdir()
        made = subprocess.run(["localedef", "-i", "ru_RU", "-f", "KOI8-R",
                               str(locales / "ru_RU.KOI8-R")], capture_output=True)
        if not (locales / "ru_RU.KOI8-R").is_dir():
            self.skipTest(f"no ru_RU.KOI8-R locale could be made ({made.returncode})")
        status, out, err = plot_run(stdin=screen,
                                    env={"LOCPATH": str(locales), "LANG": "ru_RU.KOI8-R"})
        self.assertEqual(status, 0, err)
        self.assertIn("Прямое преобразование".encode("koi8_r"), out)


def at_a_terminal(argv, columns):
    """The output of a command whose standard output is a terminal `columns` wide."""
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 50, columns, 0, 0))
    p = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=slave, stderr=subprocess.DEVNULL,
                         env=DEFAULT_ENV)
    os.close(slave)
    output = b""
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        ready, _, _ = select.select([master], [], [], 1)
        if ready:
            try:
                chunk = os.read(master, 65536)
            except OSError:  # EIO: the program closed the terminal
                break
            if not chunk:
                break
            output += chunk
        elif p.poll() is not None:
            break
    p.wait(timeout=TIMEOUT)
    os.close(master)
    return output


class Failures(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        self.path = pathlib.Path(self.dir.name)
        self.transcript = GOLDEN / "series_synth" / "cosine.txt"

    def test_input_that_is_none_of_the_five(self):
        for name, data in [("a listing", b"total 0\ndrwxr-xr-x 2 root root 40 .\n"),
                           ("empty", b""), ("binary", bytes(range(256)))]:
            with self.subTest(input=name):
                status, out, err = plot_run("-o", str(self.path / "x.svg"), stdin=data)
                self.assertEqual(status, 1)
                self.assertEqual(out, b"")
                self.assertIn("not a transcript of fft_demo, pulse_harmonics, sampled_spectrum, "
                              "series_synth or series_synth_phase", err)
                self.assertFalse((self.path / "x.svg").exists())
        status, _, err = plot_run(str(self.path / "missing.txt"))
        self.assertEqual(status, 1)
        self.assertIn("cannot read", err)

    def test_gnuplot_missing(self):
        target = self.path / "x.svg"
        status, out, err = plot_run(str(self.transcript), "-o", str(target),
                                    env={"PATH": str(self.path)})
        self.assertEqual(status, 3)
        self.assertIn("gnuplot is not installed", err)
        self.assertIn("gnuplot-nox", err)
        self.assertFalse(target.exists())
        # The CSV needs no gnuplot and is written all the same.
        status, out, err = plot_run(str(self.transcript), "-o", str(target), "--csv", "-",
                                    env={"PATH": str(self.path)})
        self.assertEqual(status, 3)
        self.assertTrue(out.startswith(b"series,x,y\n"))

    def test_gnuplot_failing(self):
        fake = self.path / "gnuplot"
        fake.write_text("#!/bin/sh\necho 'line 0: unknown terminal type' >&2\nexit 1\n")
        fake.chmod(0o755)
        status, _, err = plot_run(str(self.transcript), "-o", str(self.path / "x.svg"),
                                  env={"PATH": f"{self.path}:/usr/bin:/bin"})
        self.assertEqual(status, 3)
        self.assertIn("gnuplot failed with exit status 1: line 0: unknown terminal type", err)
        self.assertFalse((self.path / "x.svg").exists())

    @unittest.skipUnless(HAVE_GNUPLOT, "gnuplot is not installed")
    def test_unwritable_outputs(self):
        (self.path / "plain").write_text("a file, not a directory")
        cases = [("-o", str(self.path / "no" / "such" / "dir.svg"), "No such file or directory"),
                 ("--csv", str(self.path / "no" / "x.csv"), "No such file or directory"),
                 ("-o", str(self.path / "plain" / "x.png"), "Not a directory"),
                 ("--csv", "/dev/full", "No space left on device")]
        for option, target, reason in cases:
            with self.subTest(option=option, target=target):
                status, _, err = plot_run(str(self.transcript), option, target)
                self.assertEqual(status, 4, err)
                self.assertIn(f"cannot write '{target}'", err)
                self.assertIn(reason, err)

    @unittest.skipUnless(HAVE_GNUPLOT, "gnuplot is not installed")
    def test_file_names_are_passed_as_they_are(self):
        for name in ["it's \"quoted\" $(touch INJECTED).svg", "line\nbreak `x`.svg", "-dash.svg"]:
            with self.subTest(name=name):
                status, _, err = plot_run(str(self.transcript), "-o", "./" + name, cwd=self.path)
                self.assertEqual(status, 0, err)
                ET.parse(self.path / name)
                self.assertFalse((self.path / "INJECTED").exists())

    def test_usage_errors(self):
        cases = [["--no-such-option"], ["-o"], [str(self.transcript), str(self.transcript)],
                 ["-o", "signal.txt", str(self.transcript)], ["-o", "-", "--csv", "-"],
                 ["--width", "12"], ["--width", "wide"]]
        for args in cases:
            with self.subTest(args=args):
                status, out, err = plot_run(*args)
                self.assertEqual(status, 2)
                self.assertEqual(out, b"")
                self.assertIn("plot_run --help", err)

    def test_help_and_version(self):
        status, out, err = plot_run("--help")
        self.assertEqual(status, 0)
        self.assertIn(b"Usage: plot_run", out)
        self.assertIn(b"gnuplot-nox", out)
        status, out, err = plot_run("--version")
        self.assertEqual(status, 0)
        self.assertRegex(out.decode(), r"^plot_run \(console_io suite\) \d+\.\d+\.\d+\n$")


@unittest.skipUnless(HAVE_GNUPLOT, "gnuplot is not installed")
class DataStaysData(unittest.TestCase):
    """Transcripts that hold gnuplot commands where any text may stand: they are drawn as the
    runs they are, or refused, and no command in them runs."""

    def test_commands_in_a_transcript_never_run(self):
        _, screen = run_piped(program("series_synth"), b"0\n2\n1\n0.5\n0\n1\n")
        commands = ['system("touch INJECTED")', '"; system "touch INJECTED"; "',
                    "EOD\nsystem('touch INJECTED')\n$Y << EOD",
                    "'; set output 'INJECTED"]
        with tempfile.TemporaryDirectory() as d:
            for command in commands:
                for how, data in [
                        ("typed at the final wait",
                         screen + command.replace("\n", "\r\n").encode() + b"\r\n"),
                        ("as a malformed answer",
                         "введите число гармоник\r\n0\r\nвведите A0\r\n".encode() +
                         command.replace("\n", " ").encode() +
                         b"\r\nRuntime error 106 at 0000:2F79.\r\n"),
                        ("inside a signal line",
                         screen.replace(b"Y(0.500)=  1.00000",
                                        b"Y(0.500)=  1.0" + command.replace("\n", " ").encode()))]:
                    with self.subTest(command=command, how=how):
                        for args in [["-o", "x.svg"], ["-o", "-"], ["--csv", "x.csv"]]:
                            status, out, err = plot_run(*args, stdin=data, cwd=d)
                            self.assertIn(status, (0, 1), err)
                            self.assertFalse(os.path.exists(os.path.join(d, "INJECTED")))
                            self.assertNotIn(b"INJECTED", out)
                        if status == 0:
                            self.assertNotIn(b"INJECTED", pathlib.Path(d, "x.csv").read_bytes())
                            self.assertNotIn(b"INJECTED", pathlib.Path(d, "x.svg").read_bytes())


if __name__ == "__main__":
    unittest.main()
