"""--plot FILE and --csv FILE on the five programs: the run and its output stay byte for byte as
without them, on a pipe and at a terminal; the CSV is the record of the values the run showed
(each row's shown digits stand in the output, in order), written whole when the run ends
(normally, by a run-time error, by the interrupt key, or by output it cannot write), and the
picture is the one plot_run draws of that record. Files that cannot be written, and a missing
gnuplot, are told before the first prompt."""

import os
import pathlib
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest
import xml.etree.ElementTree as ET

import process_state
import program_runs
from program_runs import program
from screen import TerminalScreen
from shell_support import ANSWERS, ENV, PROGRAMS, RUN_TIMEOUT, pty, run

HAVE_GNUPLOT = shutil.which("gnuplot", path=ENV["PATH"]) is not None

# A square wave's first harmonics over 101 instants (N = 3, B1 = 1, B3 = 0.333, F = 1,
# DT = 0.01, T0 = 0.03, TM = 1.03), then Enter at the final wait.
HARMONICS_101 = b"3\n0\n0\n1\n0\n0\n0\n0.333\n1\n0.01\n0.03\n1.03\n\n"
# Overflows: at the first instant (2*pi*F beyond the range of real48), and at the fourth.
OVERFLOW_AT_ONCE = b"0\n1\n1E38\n1\n0\n1\n"
OVERFLOW_AT_3 = b"0\n2\n1E37\n1\n0\n10\n"
CSV_HEADER = "series,x,y,x_shown,y_shown"


def plot_run(*args, stdin=b""):
    p = run("plot_run", args, stdin)
    return p.returncode, p.stdout


def csv_rows(csv):
    lines = csv.decode("ascii").split("\n")
    assert lines[0] == CSV_HEADER and lines[-1] == "", lines[:1]
    return [line.split(",") for line in lines[1:-1]]


def csv_signal(csv):
    """The (x as shown, y as shown) of the CSV's signal rows."""
    return [(row[3], row[4]) for row in csv_rows(csv) if row[0] == "Y"]


def signal_lines(csv):
    """The lines series_synth prints for the CSV's signal rows: Y(T) in 5:3, the value in 9:5."""
    return [f"Y({x:>5})={y:>9}" for x, y in csv_signal(csv)]


class Files(unittest.TestCase):
    """A temporary directory, and the files plot_run makes of a saved transcript."""

    def setUp(self):
        d = tempfile.TemporaryDirectory()
        self.addCleanup(d.cleanup)
        self.dir = pathlib.Path(d.name)

    def path(self, name):
        return str(self.dir / name)

    def assert_files_of(self, program, output, status=0, csv_name="run.csv",
                        svg_name="run.svg"):
        """The CSV is the record of what the output showed: every shown value stands in the
        output, in order, and every x and y reads back to a number; the SVG is the picture that
        plot_run draws of that CSV."""
        csv = (self.dir / csv_name).read_bytes()
        text = output.decode("utf-8")
        at = 0
        for row in csv_rows(csv):
            self.assertEqual(len(row), 5, row)
            float(row[2])
            if row[1]:
                float(row[1])
            if row[4]:
                found = text.find(row[4], at)
                self.assertGreaterEqual(found, 0, (row, text[at:at + 200]))
                at = found + len(row[4])
        if svg_name is not None:
            written = (self.dir / svg_name).read_bytes()
            self.assertEqual(ET.fromstring(written).tag, "{http://www.w3.org/2000/svg}svg")
            reference = self.path("reference.svg")
            code, _ = plot_run("--record", "--program", program, "--end-status", str(status),
                               "--quiet", "-o", reference, stdin=csv)
            self.assertEqual(code, 0)
            self.assertEqual(written, pathlib.Path(reference).read_bytes())
        return csv


@unittest.skipUnless(HAVE_GNUPLOT, "gnuplot is not installed")
class Piped(Files):
    def test_the_output_is_the_same_and_the_files_are_its_record(self):
        runs = [(name, ANSWERS[name]) for name in PROGRAMS] + [("series_synth", HARMONICS_101)]
        forms = [lambda svg, csv: ["--plot", svg, "--csv", csv],
                 lambda svg, csv: [f"--csv={csv}", f"--plot={svg}"],
                 lambda svg, csv: ["--pl", svg, "--cs", csv]]  # unique prefixes
        for name, answers in runs:
            plain = run(name, [], answers)
            self.assertEqual(plain.returncode, 0)
            for i, form in enumerate(forms):
                with self.subTest(program=name, lines=answers.count(b"\n"), form=i):
                    svg, csv = f"run{i}.SVG", f"run{i}.csv"  # the extension in any case
                    p = run(name, form(self.path(svg), self.path(csv)), answers)
                    self.assertEqual((p.returncode, p.stderr), (0, b""))
                    self.assertEqual(p.stdout, plain.stdout)
                    self.assert_files_of(name, plain.stdout, 0, csv, svg)
        # The run of 101 instants: every printed line is that of a row of the CSV, in order.
        output = run("series_synth", [], HARMONICS_101).stdout.decode("utf-8")
        lines = signal_lines((self.dir / "run0.csv").read_bytes())
        self.assertEqual(len(lines), 101)
        shown = output.replace("\r\n", "\n").split("\n")
        self.assertEqual([line for line in shown if line.startswith("Y(")], lines)

    def test_the_instants_are_exact_however_few_digits_the_line_shows(self):
        # A 1 kHz cosine every 10 microseconds: the lines show T with three decimals, the CSV
        # holds every instant as the program formed it.
        answers = b"1\n0\n1\n0\n1000\n0.00001\n0\n0.002\n\n"
        p = run("series_synth", ["--csv", self.path("f1k.csv")], answers)
        self.assertEqual(p.returncode, 0)
        rows = [row for row in csv_rows((self.dir / "f1k.csv").read_bytes()) if row[0] == "Y"]
        instants = [float(row[1]) for row in rows]
        self.assertGreaterEqual(len(set(instants)), 201)
        self.assertEqual(instants, sorted(instants))
        self.assertEqual(len({row[3] for row in rows}), 3)  # 0.000, 0.001, 0.002 as shown
        self.assertAlmostEqual(instants[100], 0.001, delta=1e-12)

    def test_a_run_time_error_in_the_middle_leaves_the_files_of_what_was_printed(self):
        for answers, instants in [(OVERFLOW_AT_ONCE, 0), (OVERFLOW_AT_3, 3)]:
            with self.subTest(answers=answers):
                plain = run("series_synth", [], answers)
                self.assertEqual(plain.returncode, 205)
                args = ["--plot", self.path("run.svg"), "--csv", self.path("run.csv")]
                p = run("series_synth", args, answers)
                self.assertEqual((p.returncode, p.stderr), (205, b""))
                self.assertEqual(p.stdout, plain.stdout)
                csv = self.assert_files_of("series_synth", plain.stdout, 205)
                self.assertEqual(len(csv_signal(csv)), instants)
                # The frequency typed before the error.
                self.assertEqual([row[0] for row in csv_rows(csv) if row[0] == "F"], ["F"])
                svg = (self.dir / "run.svg").read_text(encoding="utf-8")
                self.assertIn("выполнение прервано ошибкой 205", svg)

    def test_a_text_picture_follows_the_output_at_its_width(self):
        plain = run("pulse_harmonics", [], b"\n")
        args = ["--plot", "-", "--csv", self.path("run.csv")]
        p = run("pulse_harmonics", args, b"\n", env={**ENV, "COLUMNS": "70"})
        self.assertEqual((p.returncode, p.stderr), (0, b""))
        status, reference = plot_run("--record", "--program", "pulse_harmonics", "--quiet",
                                     "-o", "-", "--width", "70",
                                     stdin=(self.dir / "run.csv").read_bytes())
        self.assertEqual(status, 0)
        self.assertEqual(p.stdout, plain.stdout + reference)
        self.assertIn("Амплитуды M0..M5", reference.decode("utf-8"))
        self.assertEqual(max(len(line) for line in reference.decode("utf-8").split("\n")), 70)

    def test_the_output_closed_at_the_final_wait(self):
        # The echo of the final Enter finds the output gone: the program ends as one killed by
        # SIGPIPE, and the files hold everything printed before.
        plain = run("fft_demo", [], b"\n")
        args = ["--plot", self.path("run.svg"), "--csv", self.path("run.csv")]
        program = subprocess.Popen([program_runs.program("fft_demo"), *args], stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=ENV)
        shown = b""
        body = plain.stdout[:-1]  # all but the echo of the Enter
        while len(shown) < len(body):
            chunk = program.stdout.read1(65536)
            self.assertTrue(chunk, shown)
            shown += chunk
        self.assertEqual(shown, body)
        program.stdout.close()
        program.stdin.write(b"\n")
        program.stdin.close()
        self.assertEqual(program.wait(timeout=RUN_TIMEOUT), -signal.SIGPIPE)
        self.assertEqual(program.stderr.read(), b"")
        program.stderr.close()
        self.assert_files_of("fft_demo", body, 128 + signal.SIGPIPE)


class Failures(Files):
    def test_a_picture_name_without_its_format_is_a_usage_error_and_nothing_runs(self):
        cases = [["--plot", "signal.txt"], ["--plot", "signal"], ["--plot=run.svg.bak"],
                 ["--plot", ""], ["--csv", ""], ["--plot"], ["--csv"],
                 ["--plot", "a.svg", "--plot", "b.jpg"],  # the last one counts
                 ["--csv", "run.csv", "--plot", "run.gif"]]
        for name in PROGRAMS:
            for args in cases:
                with self.subTest(program=name, args=args):
                    p = run(name, args, ANSWERS[name], cwd=self.dir)
                    self.assertEqual((p.returncode, p.stdout), (2, b""))
                    message = p.stderr.decode("utf-8")
                    self.assertTrue(message.startswith(name + ": "), message)
                    self.assertIn(f"{name} --help", message)
                    self.assertEqual(list(self.dir.iterdir()), [])
        p = run("series_synth", ["--plot", "signal.txt"], b"")
        self.assertIn(".svg, .png or .pdf", p.stderr.decode("utf-8"))
        # --help is taken whatever else the line holds.
        p = run("fft_demo", ["--plot", "signal.txt", "--help"], b"")
        self.assertEqual((p.returncode, p.stderr), (0, b""))
        self.assertIn("--plot=FILE", p.stdout.decode("utf-8"))

    def test_without_gnuplot_the_status_is_3_before_the_first_prompt(self):
        empty = self.dir / "empty"
        empty.mkdir()
        args = ["--plot", self.path("run.svg"), "--csv", self.path("run.csv")]
        p = run("series_synth", args, ANSWERS["series_synth"], env={**ENV, "PATH": str(empty)})
        self.assertEqual((p.returncode, p.stdout), (3, b""))
        message = p.stderr.decode("utf-8")
        self.assertTrue(message.startswith("series_synth: "), message)
        self.assertIn("gnuplot is not installed", message)
        self.assertIn("gnuplot-nox", message)
        self.assertEqual(sorted(self.dir.iterdir()), [empty])

    def fake_gnuplot(self, script):
        fake = self.dir / "fake" / "gnuplot"
        fake.parent.mkdir(exist_ok=True)
        fake.write_text("#!/bin/sh\n" + script)
        fake.chmod(0o755)
        return {**ENV, "PATH": f"{fake.parent}:/usr/bin:/bin", "PLOT_RUN_TIME_LIMIT": "2"}

    def test_a_failing_or_hanging_gnuplot_gives_status_3_and_the_run_unchanged(self):
        cases = [("echo 'line 0: unknown terminal type' >&2\nexit 1\n",
                  "gnuplot failed with exit status 1", "unknown terminal type"),
                 # One that never ends, and leaves a child holding its pipes.
                 ("sleep 1000 &\nexec sleep 1000\n", "did not finish within 2 seconds",
                  "--time-limit")]
        for script, reason, detail in cases:
            env = self.fake_gnuplot(script)
            for answers, run_status in [(ANSWERS["series_synth"], 0), (OVERFLOW_AT_3, 205)]:
                with self.subTest(reason=reason, run_status=run_status):
                    plain = run("series_synth", [], answers)
                    args = ["--plot", self.path("run.svg"), "--csv", self.path("run.csv")]
                    p = run("series_synth", args, answers, env=env)
                    # A run that failed keeps its own status; one that ended well tells 3.
                    self.assertEqual(p.returncode, 3 if run_status == 0 else run_status)
                    self.assertEqual(p.stdout, plain.stdout)
                    message = p.stderr.decode("utf-8")
                    self.assertTrue(message.startswith("series_synth: "), message)
                    self.assertIn(reason, message)
                    self.assertIn(detail, message)
                    self.assertFalse((self.dir / "run.svg").exists())
                    # The CSV needs no gnuplot.
                    self.assert_files_of("series_synth", plain.stdout, run_status, svg_name=None)
                    os.remove(self.dir / "run.csv")

    def test_a_plot_run_that_cannot_read_the_record_gives_status_3(self):
        # The program beside a plot_run of its own that reads no record: the picture is not made,
        # and the run that ended well ends with 3, not with plot_run's own status.
        beside = self.dir / "beside"
        beside.mkdir()
        shutil.copy(program("series_synth"), beside / "series_synth")
        fake = beside / "plot_run"
        fake.write_text("#!/bin/sh\ncat >/dev/null\necho 'plot_run: not a record' >&2\nexit 1\n")
        fake.chmod(0o755)
        env = self.fake_gnuplot("exit 0\n")
        plain = run("series_synth", [], ANSWERS["series_synth"])
        p = subprocess.run([str(beside / "series_synth"), "--plot", self.path("run.svg")],
                           input=ANSWERS["series_synth"], capture_output=True, env=env,
                           timeout=RUN_TIMEOUT)
        self.assertEqual(p.returncode, 3, p.stderr)
        self.assertEqual(p.stdout, plain.stdout)
        self.assertIn("cannot draw the picture: plot_run failed", p.stderr.decode("utf-8"))
        self.assertFalse((self.dir / "run.svg").exists())

    def test_a_file_that_cannot_be_written_is_told_before_the_first_prompt(self):
        (self.dir / "plain").write_text("a file, not a directory")
        (self.dir / "d.png").mkdir()
        cases = [("--csv", self.path("no/such/run.csv"), "no folder"),
                 ("--csv", self.path("d.png"), "it is a folder"),
                 ("--plot", self.path("d.png"), "it is a folder"),
                 ("--plot", self.path("plain/run.svg"), "is not a folder"),
                 ("--plot", "/nonexistent/x.png", "no folder '/nonexistent'")]
        for option, target, reason in cases:
            if option == "--plot" and not HAVE_GNUPLOT:
                continue
            with self.subTest(option=option, target=target):
                p = run("series_synth", [option, target], ANSWERS["series_synth"])
                self.assertEqual((p.returncode, p.stdout), (4, b""))
                message = p.stderr.decode("utf-8")
                self.assertIn(f"series_synth: the {'CSV' if option == '--csv' else 'picture'}"
                              f": cannot write '{target}'", message)
                self.assertIn(reason, message)

    def test_a_device_is_written_in_place_at_the_end(self):
        for answers, run_status in [(ANSWERS["series_synth"], 0), (OVERFLOW_AT_3, 205)]:
            with self.subTest(run_status=run_status):
                plain = run("series_synth", [], answers)
                p = run("series_synth", ["--csv", "/dev/full"], answers)
                self.assertEqual(p.returncode, 4 if run_status == 0 else run_status)
                self.assertEqual(p.stdout, plain.stdout)
                message = p.stderr.decode("utf-8")
                self.assertIn("series_synth: the CSV: cannot write '/dev/full'", message)
                self.assertIn("No space left on device", message)
        # /dev/stdout follows the output, as -, and truncates nothing.
        out = self.dir / "o.txt"
        with open(out, "wb") as f:
            p = run("fft_demo", ["--csv", "/dev/stdout"], b"\n", stdout=f)
        self.assertEqual(p.returncode, 0)
        plain = run("fft_demo", [], b"\n").stdout
        written = out.read_bytes()
        self.assertTrue(written.startswith(plain), written[:100])
        self.assertTrue(written[len(plain):].startswith(CSV_HEADER.encode() + b"\n"))

    def test_an_output_that_fails_at_once_leaves_no_files(self):
        args = ["--csv", self.path("run.csv")]
        with open("/dev/full", "wb") as full:
            p = run("series_synth", args, ANSWERS["series_synth"], stdout=full)
        self.assertEqual(p.returncode, 4)
        message = p.stderr.decode("utf-8")
        self.assertIn("series_synth: write error: No space left on device", message)
        self.assertIn("nothing was printed", message)
        self.assertEqual(list(self.dir.iterdir()), [])

    def test_a_killed_run_leaves_the_previous_csv_whole(self):
        old = self.dir / "run.csv"
        old.write_bytes(b"the previous file\n")
        # A run that waits for its last answer, its CSV half written, is killed.
        running = subprocess.Popen([program("series_synth"), "--csv", str(old)],
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, env=ENV)
        running.stdin.write(b"1\n0\n1\n0\n1\n0.001\n0\n100\n")
        running.stdin.flush()
        shown = b""
        while shown.count(b"Y(") < 20000:  # well into the streamed CSV
            chunk = running.stdout.read1(65536)
            self.assertTrue(chunk)
            shown += chunk
        running.kill()
        running.wait(timeout=RUN_TIMEOUT)
        running.stdin.close()
        running.stdout.close()
        running.stderr.close()
        self.assertEqual(old.read_bytes(), b"the previous file\n")
        self.assertEqual([p.name for p in self.dir.iterdir()], ["run.csv"])

    @unittest.skipUnless(os.geteuid() == 0 and shutil.which("unshare"),
                         "a private tmpfs needs root and unshare")
    def test_a_full_disk_leaves_the_previous_csv_whole(self):
        script = (f"mount -t tmpfs -o size=64k tmpfs {self.dir} && "
                  f"printf 'the previous file\\n' > {self.dir}/run.csv && "
                  f"printf '1\\n0\\n1\\n0\\n1\\n0.001\\n0\\n10\\n\\n' | "
                  f"{program('series_synth')} --csv {self.dir}/run.csv > /dev/null; "
                  f"echo status $?; cat {self.dir}/run.csv; ls -A {self.dir}")
        p = subprocess.run(["unshare", "-m", "sh", "-c", script], capture_output=True,
                           env=ENV, timeout=RUN_TIMEOUT)
        if b"status" not in p.stdout:  # neither the namespace nor the tmpfs could be made
            self.skipTest("no private tmpfs can be mounted here: " + p.stderr.decode())
        self.assertEqual(p.stdout.decode(), "status 4\nthe previous file\nrun.csv\n")
        self.assertIn("No space left on device", p.stderr.decode())


def lines_of(answers):
    return [line + b"\r" for line in answers.split(b"\n")[:-1]]


# A series_synth dialogue whose first answer is typed past the end of the row and erased back
# across the wrap, so that the terminal is sent steps up that a pipe never sees.
WRAPPED = [b"1" + b" " * 80 + b"\x7f" * 75 + b"\r"] + lines_of(ANSWERS["series_synth"])[1:]


class Session:
    """A program under a pseudo-terminal, its answers typed one line at a time, each once the
    program waits for it, so that no key is echoed by the terminal instead."""

    def __init__(self, name, args=(), size=(25, 80), **options):
        self.s = pty(name, args=list(args), size=size, **options)
        self.size = size

    def type_lines(self, lines):
        for line in lines:
            self.s.wait_for_raw()
            self.s.send_and_wait(line)

    def end(self, last_keys):
        self.s.wait_for_raw()
        self.s.send(last_keys)
        return self.s.finish()

    def display(self):
        return TerminalScreen(*self.size).lines(self.s.output)

    def __enter__(self):
        self.s.__enter__()
        return self

    def __exit__(self, *exc):
        self.s.__exit__(*exc)


def dialogue(name, lines, args=(), size=(25, 80)):
    """(status, bytes the terminal was sent, the screen) of a dialogue typed in full."""
    with Session(name, args, size) as s:
        s.type_lines(lines[:-1])
        status = s.end(lines[-1])
        return status, s.s.output, s.display()


def piped_keys(lines):
    """The same keys on a pipe: each line ends with a line feed instead of the Enter key."""
    return b"".join(line[:-1] + b"\n" for line in lines)


@unittest.skipUnless(HAVE_GNUPLOT, "gnuplot is not installed")
class AtATerminal(Files):
    def test_the_screen_is_the_same_with_the_options(self):
        cases = [("series_synth", WRAPPED),
                 ("series_synth_phase", lines_of(ANSWERS["series_synth_phase"])),
                 ("fft_demo", [b"\r"])]
        for name, lines in cases:
            with self.subTest(program=name):
                plain = dialogue(name, lines)
                self.assertEqual(plain[0], 0)
                args = ["--plot", self.path("run.svg"), "--csv", self.path("run.csv")]
                self.assertEqual(dialogue(name, lines, args), plain)
                # The files hold what the screen showed, as a pipe receives it.
                piped = run(name, [], piped_keys(lines))
                self.assertEqual(piped.returncode, 0)
                self.assert_files_of(name, piped.stdout)
        # The terminal was sent the steps up across the wrap, which a pipe never receives.
        self.assertIn(b"\x1b[A", dialogue("series_synth", WRAPPED)[1])
        self.assertNotIn(b"\x1b", run("series_synth", [], piped_keys(WRAPPED)).stdout)

    def test_the_interrupt_key_ends_with_255_and_the_files_of_what_was_printed(self):
        answers = lines_of(ANSWERS["series_synth"])
        # At the final wait, with the whole signal printed; and at the prompt of A1.
        for typed in [answers[:-1], answers[:2]]:
            with self.subTest(lines=len(typed)):
                args = ["--plot", self.path("run.svg"), "--csv", self.path("run.csv")]
                with Session("series_synth", args) as s:
                    s.type_lines(typed)
                    self.assertEqual(s.end(b"\x03"), 255)
                    screen = s.s.screen()
                self.assertTrue(screen.endswith(b"^C\r\n"), screen[-80:])
                self.assert_files_of("series_synth", screen, 255)
                svg = (self.dir / "run.svg").read_text(encoding="utf-8")
                self.assertIn("выполнение прервано клавишей Ctrl-C", svg)
                csv = (self.dir / "run.csv").read_bytes()
                self.assertEqual(len(csv_signal(csv)), 3 if len(typed) > 2 else 0)

    def test_the_interrupt_key_while_gnuplot_draws_ends_with_255(self):
        # A gnuplot that tells it has started, then draws for ever, with a child of its own.
        fake = self.dir / "fake" / "gnuplot"
        fake.parent.mkdir()
        started = self.dir / "started"
        fake.write_text(f"#!/bin/sh\nsleep 1000 &\ntouch '{started}'\nexec sleep 1000\n")
        fake.chmod(0o755)
        env = {**ENV, "PATH": f"{fake.parent}:{ENV['PATH']}"}
        args = ["--plot", self.path("run.svg"), "--csv", self.path("run.csv")]
        lines = lines_of(ANSWERS["series_synth"])
        with Session("series_synth", args, env=env) as s:
            s.type_lines(lines[:-1])
            s.s.wait_for_raw()
            s.s.send(lines[-1])
            process_state.wait_until(started.exists, "gnuplot has started", RUN_TIMEOUT)
            s.s.send(b"\x03")
            self.assertEqual(s.s.finish(), 255)
            self.assertTrue(s.s.output.endswith(b"^C\r\n"), s.s.output[-40:])
            self.assertEqual(s.s.attributes(), s.s.original)  # the terminal as it was found
        self.assertFalse((self.dir / "run.svg").exists())
        self.assertTrue((self.dir / "run.csv").exists())  # written before the drawing

    def test_a_line_drawn_again_after_a_stop_is_not_in_the_files(self):
        lines = lines_of(ANSWERS["series_synth"])
        args = ["--plot", self.path("run.svg"), "--csv", self.path("run.csv")]
        with Session("series_synth", args, job_control=True) as s:
            s.type_lines(lines[:5])
            s.s.wait_for_raw()
            s.s.send_and_wait(b"0.")  # the step DT, half typed
            pid = s.s.program_pid()
            os.kill(pid, signal.SIGTSTP)
            process_state.wait_until(lambda: process_state.state(pid) == "T",
                                     "the program has stopped", RUN_TIMEOUT)
            os.kill(pid, signal.SIGCONT)
            # The prompt and the typed part are drawn again on the screen.
            s.s.expect_count("шаг выдачи сигнала по времени DT\r\n0.".encode(), 2)
            s.s.send_and_wait(lines[5][2:])
            s.type_lines(lines[6:-1])
            self.assertEqual(s.end(lines[-1]), 0)
        self.assert_files_of("series_synth", run("series_synth", [], piped_keys(lines)).stdout)

    def test_a_text_picture_after_the_run_at_the_terminals_width(self):
        for columns in [60, 100]:
            with self.subTest(columns=columns):
                size = (25, columns)
                plain = dialogue("pulse_harmonics", [b"\r"], size=size)
                status, output, _ = dialogue("pulse_harmonics", [b"\r"], ["--plot", "-"], size)
                self.assertEqual(status, 0)
                self.assertTrue(output.startswith(plain[1]))
                picture = output[len(plain[1]):].decode("utf-8").split("\r\n")
                self.assertIn("Амплитуды M0..M5", "\n".join(picture))
                widest = max(len(line) for line in picture)
                self.assertLessEqual(widest, columns)
                self.assertGreaterEqual(widest, columns - 2)


class TheConsolesHandOver(Files):
    """exit_files, a test program whose writer puts what the console gave it (the end of the
    run and the values recorded) into the file of --csv and answers 3: what the console hands
    over, on which ways out, and the status."""

    def handed_over(self):
        path = self.dir / "run.csv"
        if not path.exists():
            return None
        head, values = path.read_bytes().split(b"\n", 1)
        os.remove(path)
        return head.decode(), values.decode()

    def test_each_way_out_piped(self):
        csv = self.path("run.csv")
        # input, arguments, status, what the writer was told (None: it was not called), the
        # values recorded
        cases = [(b"0\n", ["--csv", csv], 3, "status=0 lost=0 charset=UTF-8", "E 0.000000 0.000000\n"),
                 (b"2\n", ["--csv", csv], 205, "status=205 lost=0 charset=UTF-8",
                  "E 0.000000 2.000000\n"),
                 (b"1\n", ["--csv", csv], 200, None, None),  # the division fault
                 (b"0\n", ["--plot", self.path("run.pic")], 3, None, None),
                 (b"0\n", [], 0, None, None)]
        for data, args, status, told, values in cases:
            with self.subTest(data=data, args=args):
                p = run("exit_files", args, data)
                self.assertEqual((p.returncode, p.stderr), (status, b""))
                got = self.handed_over()
                if told is None:
                    self.assertIsNone(got)
                    continue
                self.assertEqual(got, (told, values))
        self.assertIn(b"Runtime error 205 at ", run("exit_files", [], b"2\n").stdout)
        with open("/dev/full", "wb") as full:
            p = run("exit_files", ["--csv", csv], b"0\n", stdout=full)
        self.assertEqual(p.returncode, 4)
        self.assertEqual(self.handed_over(), ("status=4 lost=1 charset=UTF-8", ""))

    def test_at_a_terminal_the_values_shown_are_handed_over(self):
        # keys at the wait, the run's status, the program's
        for keys, ran, status in [(b"\x03", 255, 255), (b"\r", 0, 3)]:
            with self.subTest(keys=keys), \
                    Session("exit_files", ["--csv", self.path("run.csv")]) as s:
                s.type_lines([b"3\r"])
                self.assertEqual(s.end(keys), status)
                told, values = self.handed_over()
                self.assertEqual(told, f"status={ran} lost=0 charset=UTF-8")
                self.assertEqual(values, "E 0.000000 3.000000\n")


if __name__ == "__main__":
    unittest.main()
