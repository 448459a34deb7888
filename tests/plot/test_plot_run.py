"""plot_run as users meet it: the golden transcripts, real runs of the programs piped into it
(logs of several runs, typescripts of script(1), runs cut short), the pictures gnuplot makes of
them, and every way it fails. plot_run makes each run again from the answers typed in it, so
the CSV of a transcript is the one the program itself writes for those answers.

The programs are run by the one runner (tests/support/program_runs.py), the golden transcripts
read by its reader (tests/support/golden.py).
"""

import csv
import io
import os
import pathlib
import re
import shutil
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ET

import process_state
import program_runs
from golden import FOLDER, Transcript, transcripts
from program_runs import DEFAULT_ENV, program

GOLDEN = FOLDER
HAVE_GNUPLOT = shutil.which("gnuplot", path=DEFAULT_ENV["PATH"]) is not None

# A square wave's first harmonics over one period of 101 instants: N = 3, A0 = 0, B1 = 1,
# B3 = 0.333, F = 1, DT = 0.01, T0 = 0.03, TM = 1.03, then Enter at the final wait. The ends lie
# off gnuplot's tics, so an axis widened to its tics would show.
HARMONICS_101 = b"3\n0\n0\n1\n0\n0\n0\n0.333\n1\n0.01\n0.03\n1.03\n\n"
# An overflow at the fourth instant: 2*pi*F*T exceeds the range for T = 3.
OVERFLOW_AT_3 = b"0\n2\n1E37\n1\n0\n10\n"


def run_piped(name, data):
    """(status, stdout) of the program `name` with `data` on its standard input."""
    status, stdout, _ = program_runs.run_piped(name, data)
    return status, stdout


def plot_run(*args, stdin=b"", env=None, cwd=None):
    p = program_runs.run_piped("plot_run", stdin, {**DEFAULT_ENV, **(env or {})}, args=args,
                               cwd=cwd)
    return p.status, p.stdout, p.stderr.decode("utf-8", "replace")


CSV_HEADER = ["series", "x", "y", "x_shown", "y_shown"]


def csv_rows(data):
    rows = list(csv.reader(io.StringIO(data.decode("ascii"))))
    return rows[0], [tuple(r) for r in rows[1:]]


def by_series(rows):
    series = {}
    for name, x, y, x_shown, y_shown in rows:
        series.setdefault(name, []).append((x, y, x_shown, y_shown))
    return series


def golden_screen(path):
    """(program, [(typed, text)]) of an annotated golden file."""
    t = Transcript(path)
    return t.program, t.lines


def own_csv(name, answers):
    """(status, stdout, CSV) of the program's own run with --csv."""
    with tempfile.TemporaryDirectory() as d:
        target = os.path.join(d, "run.csv")
        p = program_runs.run_piped(name, answers, args=["--csv", target])
        return p.status, p.stdout, pathlib.Path(target).read_bytes()


def assert_shown_in(test, rows, screen):
    """Every digit a row shows stands in the screen, in the order of the rows."""
    text, at = screen.decode("utf-8"), 0
    for row in rows:
        if row[4]:
            found = text.find(row[4], at)
            test.assertGreaterEqual(found, 0, row)
            at = found + len(row[4])


golden_files = transcripts


class GoldenTranscripts(unittest.TestCase):
    def test_every_golden_transcript_gives_the_programs_own_record(self):
        files = golden_files()
        self.assertGreaterEqual(len(files), 19)
        for path in files:
            with self.subTest(transcript=path.name):
                name, lines = golden_screen(path)
                status, out, err = plot_run(str(path), "--csv", "-")
                self.assertEqual(status, 0, err)
                self.assertIn(f"a run of {name} in UTF-8", err)
                header, rows = csv_rows(out)
                self.assertEqual(header, CSV_HEADER)
                self.assertTrue(rows)
                # The program's own CSV for the answers typed (the golden file's "> " lines).
                answers = "".join(text + "\n" for typed, text in lines if typed).encode()
                _, _, own = own_csv(name, answers)
                self.assertEqual(out, own)
                screen = "".join(text + "\n" for _, text in lines).encode()
                assert_shown_in(self, rows, screen)

    def test_the_raw_screen_in_every_character_set_and_line_end(self):
        # What the program writes (no annotation), in each set the console knows.
        for path in [GOLDEN / "pulse_harmonics.txt", GOLDEN / "series_synth" / "cosine.txt"]:
            name, lines = golden_screen(path)
            _, reference, _ = plot_run(str(path), "--csv", "-")
            for end in ["\r\n", "\n"]:
                screen = "".join(text + end for _, text in lines)
                for codec, charset in [("utf-8", "UTF-8"), ("cp866", "CP866"),
                                       ("koi8_r", "KOI8-R"), ("cp1251", "CP1251"),
                                       ("iso8859_5", "ISO-8859-5")]:
                    with self.subTest(transcript=path.name, charset=charset, end=end):
                        status, out, err = plot_run("--csv", "-", stdin=screen.encode(codec))
                        self.assertEqual(status, 0, err)
                        self.assertEqual(out, reference)
                        self.assertIn(f"standard input: a run of {name} in {charset}", err)


class BothToStandardOutput(unittest.TestCase):
    @unittest.skipUnless(HAVE_GNUPLOT, "gnuplot is not installed")
    def test_the_csv_and_the_text_picture_follow_as_the_programs_write_them(self):
        # The program's --csv - --plot - after its run, and plot_run's -o - --csv - of the run's
        # transcript: the same bytes in the same order.
        env = {**DEFAULT_ENV, "COLUMNS": "72"}
        for name, answers in [("pulse_harmonics", b"\n"), ("series_synth", HARMONICS_101)]:
            with self.subTest(program=name):
                plain = program_runs.run_piped(name, answers, env)
                both = program_runs.run_piped(name, answers, env, args=["--csv", "-", "--plot", "-"])
                self.assertEqual((both.status, both.stderr), (0, b""))
                status, out, err = plot_run("-o", "-", "--csv", "-", stdin=plain.stdout, env=env)
                self.assertEqual(status, 0, err)
                self.assertTrue(out.startswith(b"series,x,y,x_shown,y_shown\n"), out[:80])
                self.assertEqual(plain.stdout + out, both.stdout)


class Transcripts(unittest.TestCase):
    """Transcripts as users keep them."""

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        self.path = pathlib.Path(self.dir.name)

    def test_a_log_of_two_runs_gives_the_files_of_each(self):
        _, first, first_csv = own_csv("series_synth", HARMONICS_101)
        _, second, second_csv = own_csv("fft_demo", b"\n")
        status, _, err = plot_run("--csv", str(self.path / "log.csv"), stdin=first + second)
        self.assertEqual(status, 0, err)
        self.assertEqual((self.path / "log-1.csv").read_bytes(), first_csv)
        self.assertEqual((self.path / "log-2.csv").read_bytes(), second_csv)
        self.assertIn("a run of series_synth in UTF-8, from line 1", err)
        self.assertIn("a run of fft_demo in UTF-8, from line", err)
        # One of them by its number.
        status, out, err = plot_run("--run", "2", "--csv", "-", stdin=first + second)
        self.assertEqual((status, out), (0, second_csv), err)
        status, _, err = plot_run("--run", "3", "--csv", "-", stdin=first + second)
        self.assertEqual(status, 2)
        self.assertIn("holds 2 run(s)", err)

    def test_an_empty_line_typed_before_an_answer(self):
        answers = b"1\n\n\n0\n1\n\n0\n1\n0.25\n0\n1\n\n"
        run_status, screen, own = own_csv("series_synth", answers)
        self.assertEqual(run_status, 0)
        status, out, err = plot_run("--csv", "-", stdin=screen)
        self.assertEqual((status, out), (0, own), err)

    def test_a_transcript_that_is_not_what_the_program_prints(self):
        _, screen, _ = own_csv("series_synth", HARMONICS_101)
        lines = program_runs.lf(screen).split(b"\n")
        changed = lines[30][:-1] + (b"0" if lines[30][-1:] != b"0" else b"1")
        tampered = b"\r\n".join(lines[:30] + [changed] + lines[31:])
        status, out, err = plot_run("--csv", "-", stdin=tampered)
        self.assertEqual((status, out), (1, b""))
        self.assertIn("line 31 is not what series_synth prints there", err)
        self.assertIn(lines[30].decode(), err)

    def test_a_run_cut_short_gives_the_record_of_the_lines_shown(self):
        _, screen, own = own_csv("series_synth", HARMONICS_101)
        lines = program_runs.lf(screen).split(b"\n")
        shown = 12 + 1 + 10  # the dialogue (12 prompts, 12 answers; 24 lines) and ten instants
        for how, data, end in [
                ("interrupted", b"\r\n".join(lines[:34]) + b"\r\n^C\r\n", "interrupted (^C)"),
                ("cut inside a line", b"\r\n".join(lines[:34]) + b"\r\nY(0.1", "stops before"),
                ("cut at a line end", b"\r\n".join(lines[:34]) + b"\r\n", "stops before")]:
            with self.subTest(how=how):
                status, out, err = plot_run("--csv", "-", stdin=data)
                self.assertEqual(status, 0, err)
                self.assertIn(end, err)
                _, rows = csv_rows(out)
                self.assertEqual(len([r for r in rows if r[0] == "Y"]), 10)
                self.assertTrue(own.startswith(out))
        del shown

    def test_a_typescript_of_a_terminal_session(self):
        if shutil.which("script") is None:
            self.skipTest("script(1) is not installed")
        typescript = self.path / "typescript"
        answers = [b"1", b"0", b"1", b"0", b"1", b"0.25", b"0", b"1", b""]
        prompt = "введите".encode()
        # Each answer at its prompt; the Enter of the final wait once the last instant is shown.
        typed = [(prompt, a) for a in answers[:-1]] + [(b"Y(1.000)", answers[-1])]
        output = at_a_terminal(["script", "-q", "-c", program("series_synth"), str(typescript)],
                               80, typed)
        self.assertIn(b"Y(1.000)", output)
        status, out, err = plot_run(str(typescript), "--csv", "-")
        self.assertEqual(status, 0, err)
        _, _, own = own_csv("series_synth", b"".join(a + b"\n" for a in answers))
        self.assertEqual(out, own)
        self.assertIn("a run of series_synth in UTF-8, from line 2", err)


@unittest.skipUnless(HAVE_GNUPLOT, "gnuplot is not installed")
class Pictures(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        self.path = pathlib.Path(self.dir.name)

    def synth_run(self, answers):
        status, stdout = run_piped("series_synth", answers)
        return status, stdout

    def test_csv_of_a_run_of_101_instants(self):
        run_status, screen = self.synth_run(HARMONICS_101)
        self.assertEqual(run_status, 0)
        status, out, err = plot_run("--csv", "-", stdin=screen)
        self.assertEqual(status, 0, err)
        self.assertTrue(out.startswith(b"series,x,y,x_shown,y_shown\n"))
        self.assertNotIn(b"\r", out)
        header, rows = csv_rows(out)
        series = by_series(rows)
        self.assertEqual(len(series["Y"]), 101)
        self.assertEqual([a[:2] for a in series["A"]], [("0", "0"), ("1", "0"), ("2", "0"),
                                                         ("3", "0")])
        self.assertEqual([b[:2] for b in series["B"]], [("1", "1"), ("2", "0"), ("3", "0.333")])
        self.assertEqual(series["DT"], [("", "0.01", "", "")])
        assert_shown_in(self, rows, screen)
        # A decimal point, never a comma, and every value reads as a number; the instants are
        # those the program formed, 0.01 apart.
        for _, x, y, _, _ in rows:
            float(y)
            if x:
                float(x)
        instants = [float(x) for x, _, _, _ in series["Y"]]
        for a, b in zip(instants, instants[1:]):
            self.assertAlmostEqual(b - a, 0.01, places=9)

    def test_svg_of_it_holds_one_curve_across_the_whole_t_axis(self):
        _, screen = self.synth_run(HARMONICS_101)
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
        _, screen = run_piped("fft_demo", b"\n")
        for name, magic in [("spectrum.png", b"\x89PNG\r\n\x1a\n"), ("spectrum.PDF", b"%PDF-")]:
            with self.subTest(file=name):
                target = self.path / name
                status, out, err = plot_run("-o", str(target), stdin=screen)
                self.assertEqual(status, 0, err)
                self.assertEqual(out, b"")
                self.assertTrue(target.read_bytes().startswith(magic))
                self.assertIn("a run of fft_demo", err)

    def test_a_run_time_error_in_the_middle(self):
        run_status, screen = self.synth_run(OVERFLOW_AT_3)
        self.assertEqual(run_status, 205)
        transcript = self.path / "run.txt"
        transcript.write_bytes(screen)
        status, out, err = plot_run(str(transcript), "--csv", "-")
        self.assertEqual(status, 0, err)
        self.assertEqual([r[2] for r in by_series(csv_rows(out)[1])["Y"]],
                         ["0.000", "1.000", "2.000"])
        self.assertIn("ended with run-time error 205", err)
        status, _, err = plot_run(str(transcript), "-o", str(self.path / "run.svg"))
        self.assertEqual(status, 0, err)
        svg = (self.path / "run.svg").read_text(encoding="utf-8")
        ET.fromstring(svg)
        self.assertIn("выполнение прервано ошибкой 205", svg)

    def test_text_picture_at_the_terminals_width(self):
        _, screen = run_piped("pulse_harmonics", b"\n")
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
        _, screen = run_piped("fft_demo", b"\n")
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


def at_a_terminal(argv, columns, answers=(), waiting_program="series_synth"):
    """The output of a command whose standard input and output are a terminal `columns` wide.
    Each answer is a (marker, line) pair: the line is typed once the marker has been shown
    one time more than for the answers before it with the same marker."""
    from pty_session import PtySession
    with PtySession(argv[0], args=argv[1:], size=(50, columns), env=DEFAULT_ENV,
                    stdin=None if answers else subprocess.DEVNULL,
                    stderr=subprocess.DEVNULL) as t:
        typed = {}
        for marker, line in answers:
            typed[marker] = typed.get(marker, 0) + 1
            t.expect_count(marker, typed[marker])
            # Typed once the program waits for the line: a line typed ahead is echoed by the
            # terminal before the program takes it.
            process_state.wait_until(
                lambda: (pid := process_state.descendant(t.process.pid, waiting_program))
                is not None and process_state.waiting_for_keys(pid),
                f"{waiting_program} waits for a line", program_runs.RUN_TIMEOUT)
            t.send(line + b"\r")
        t.finish()
        return t.output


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
        # What it reads is capped.
        status, _, err = plot_run("/dev/zero")
        self.assertEqual(status, 1)
        self.assertIn("cannot read '/dev/zero': File too large", err)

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
        self.assertTrue(out.startswith(b"series,x,y,x_shown,y_shown\n"))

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
        (self.path / "d.svg").mkdir()
        cases = [("-o", str(self.path / "no" / "such" / "dir.svg"), "no folder"),
                 ("--csv", str(self.path / "no" / "x.csv"), "no folder"),
                 ("-o", str(self.path / "plain" / "x.png"), "is not a folder"),
                 ("-o", str(self.path / "d.svg"), "it is a folder"),
                 ("--csv", "/dev/full", "No space left on device")]
        for option, target, reason in cases:
            with self.subTest(option=option, target=target):
                status, _, err = plot_run(str(self.transcript), option, target)
                self.assertEqual(status, 4, err)
                self.assertIn(f"cannot write '{target}'", err)
                self.assertIn(reason, err)
                # A name that cannot be written is told before the transcript is read.
                if target != "/dev/full":
                    self.assertNotIn("a run of", err)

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
                 ["-o", "signal.txt", str(self.transcript)],
                 ["--width", "12"], ["--width", "wide"], ["--record"], ["--program", "nosuch"],
                 ["--run", "0"], ["--time-limit", "0"]]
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
        _, screen = run_piped("series_synth", b"0\n2\n1\n0.5\n0\n1\n")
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
