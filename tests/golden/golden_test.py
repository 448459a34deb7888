"""Whole runs of the five programs with piped input, compared byte for byte with transcripts.

A transcript (*.txt beside this file) is the screen of one run as UTF-8 text:
  "# program: NAME" and "# status: N" name the program and its exit status; other "#" lines
  are comments;
  "> text" is a line the user types: its text goes to standard input, and the console echoes it,
  so it stands on the screen as it was typed; ">" alone is Enter on an empty line;
  every other line is output.
Every screen line ends with CR LF, as a terminal is sent it; the runs here are piped, and a pipe
receives the system's line end, LF, instead (program_runs.piped). In a "Runtime error" line "?" stands for any hexadecimal
digit, since the place of the error depends on the build.

The programs are those of the list that CMake writes (see program_runs).
"""

import os
import pathlib
import re
import shutil
import subprocess
import tempfile
import unittest

import program_runs
from program_runs import DEFAULT_ENV, program

HERE = pathlib.Path(__file__).resolve().parent
TIMEOUT = 60


def run(name, stdin, env=None):
    return program_runs.run_piped(name, stdin, {**DEFAULT_ENV, **(env or {})}, timeout=TIMEOUT)


class Transcript:
    def __init__(self, path):
        self.path = path
        self.program = None
        self.status = None
        self.stdin = bytearray()
        self.screen = []
        for line in path.read_text(encoding="utf-8").splitlines():
            if line.startswith("# program:"):
                self.program = line.split(":", 1)[1].strip()
            elif line.startswith("# status:"):
                self.status = int(line.split(":", 1)[1])
            elif line.startswith("#"):
                continue
            elif line.startswith(">"):
                typed = line[2:] if line.startswith("> ") else line[1:]
                self.stdin += typed.encode("utf-8") + b"\n"
                self.screen.append(typed)
            else:
                self.screen.append(line)

    def pattern(self, encoding="utf-8", line_end=program_runs.piped(b"\r\n")):
        """The expected output through a pipe (whose lines end with `line_end`) as a regular
        expression over bytes."""
        parts = []
        for line in self.screen:
            text = re.escape(line.encode(encoding))
            if line.startswith("Runtime error "):
                text = text.replace(b"\\?", b"[0-9A-F]")
            parts.append(text + line_end)
        return re.compile(b"".join(parts) + b"\\Z")


def transcripts():
    return sorted(p for p in HERE.glob("**/*.txt") if p.name != "CMakeLists.txt")


class GoldenTranscripts(unittest.TestCase):
    def test_every_transcript(self):
        self.assertTrue(transcripts())
        for path in transcripts():
            with self.subTest(transcript=str(path.relative_to(HERE))):
                t = Transcript(path)
                result = run(t.program, bytes(t.stdin))
                self.assertEqual(result.stderr, b"")
                self.assertRegex(result.stdout, t.pattern(),
                                 msg="\n" + result.stdout.decode("utf-8", "replace"))
                self.assertEqual(result.status, t.status)

    def test_code_page_866_terminal(self):
        """On a CP866 locale the texts go out unchanged, byte for byte."""
        if not shutil.which("localedef"):
            self.skipTest("localedef is missing")
        with tempfile.TemporaryDirectory() as locales:
            made = subprocess.run(["localedef", "-i", "ru_RU", "-f", "IBM866",
                                   os.path.join(locales, "ru_RU.IBM866")],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if not os.path.isdir(os.path.join(locales, "ru_RU.IBM866")):
                self.skipTest(f"no ru_RU.IBM866 locale could be made ({made.returncode})")
            t = Transcript(HERE / "pulse_harmonics.txt")
            result = run(t.program, bytes(t.stdin),
                         {"LOCPATH": locales, "LANG": "ru_RU.IBM866"})
            self.assertRegex(result.stdout, t.pattern("cp866"))
            self.assertEqual(result.status, 0)


class ReportPrograms(unittest.TestCase):
    def test_end_of_input_during_the_final_wait_ends_normally(self):
        for name in ["fft_demo", "pulse_harmonics", "sampled_spectrum"]:
            with self.subTest(program=name):
                t = Transcript(HERE / f"{name}.txt")
                closed = program_runs.run_piped(name, stdin=subprocess.DEVNULL, timeout=TIMEOUT)
                self.assertEqual(closed.status, 0)
                # The same report, without the echo of a final Enter.
                expected = "".join(line + "\n" for line in t.screen[:-1]).encode()
                self.assertEqual(closed.stdout, expected)

    def test_the_final_wait_discards_what_is_typed(self):
        result = run("sampled_spectrum", b"anything at all 123\n")
        self.assertTrue(result.stdout.endswith(b"anything at all 123\n"))
        self.assertEqual(result.status, 0)


# The answers of a complete series_synth dialogue with one harmonic, prompt by prompt:
# N, A0, A1, B1, F, DT, T0, TM.
ANSWERS = ["1", "0", "1", "0", "1", "0.25", "0", "0.5"]
PROMPTS = ["введите число гармоник", "введите A0", "введите A1", "введите B1",
           "введите частоту F", "введите шаг выдачи сигнала по времени DT",
           "введите начальное время T0", "введите максимальное время TM"]


class SynthesisDialogue(unittest.TestCase):
    def test_malformed_numbers_end_with_106_at_any_prompt(self):
        cases = [(0, "5x"), (0, "1.5"), (0, "2147483648"), (0, "+"), (1, "1.5.5"), (1, "e3"),
                 (2, "abc"), (3, "5,5"), (4, "1e"), (5, "1e+"), (6, "1E64"), (7, "1.8E38"),
                 (7, "значение")]
        for position, token in cases:
            for name in ["series_synth", "series_synth_phase"]:
                with self.subTest(program=name, prompt=position, token=token):
                    answers = ANSWERS[:position] + [token] + ANSWERS[position + 1:]
                    result = run(name, "".join(a + "\n" for a in answers).encode())
                    self.assertEqual(result.status, 106)
                    out = result.stdout.decode("utf-8")
                    self.assertNotIn("Y(", out)
                    self.assertRegex(out, re.escape(token) + "\n"
                                     r"Runtime error 106 at [0-9A-F]{4}:[0-9A-F]{4}\.\n\Z")
                    # Every prompt up to the one answered badly, and none after it.
                    shown = [line for line in out.split("\n") if line.startswith("введите")]
                    self.assertEqual(len(shown), position + 1)

    def test_number_of_harmonics_keeps_its_low_16_bits(self):
        # 70000 is 4464 in 16 bits: exactly 4464 pairs are asked for, and the last is summed.
        pairs = 4464
        answers = ["70000", "0"] + ["0", "0"] * (pairs - 1) + ["1", "0"] + ["1", "1", "0", "0"]
        result = run("series_synth", "".join(a + "\n" for a in answers).encode())
        self.assertEqual(result.status, 0)
        out = result.stdout.decode("utf-8")
        self.assertIn(f"введите A{pairs}\n", out)
        self.assertIn(f"введите B{pairs}\n", out)
        self.assertNotIn(f"введите A{pairs + 1}\n", out)
        self.assertIn("Y(0.000)=  1.00000\n", out)

    def test_end_of_input_at_a_prompt_never_hangs(self):
        # At end of input each read gives 0, so the dialogue runs to its end on zeros.
        for name in ["series_synth", "series_synth_phase"]:
            for stdin in [b"", b"2", b"1\n0\n1"]:
                with self.subTest(program=name, stdin=stdin):
                    result = run(name, stdin)
                    self.assertEqual(result.status, 0)
                    self.assertIn("введите максимальное время TM\n",
                                  result.stdout.decode("utf-8"))
                    self.assertIn("Y(0.000)=", result.stdout.decode("utf-8"))


def at_a_terminal(name):
    """The program `name` on a pseudo-terminal of its own, which is its controlling terminal."""
    return program_runs.pty(name, timeout=TIMEOUT)


class Terminal(unittest.TestCase):
    def test_backspace_corrects_the_number_of_harmonics(self):
        with at_a_terminal("series_synth") as t:
            t.expect("введите число гармоник".encode())
            t.send(b"1\x7f2\r")  # "1", Backspace, "2", Enter
            for prompt, answer in [("введите A0", "0"), ("введите A1", "1"), ("введите B1", "0"),
                                   ("введите A2", "1"), ("введите B2", "0"),
                                   ("введите частоту F", "1"), ("DT", "1"),
                                   ("введите начальное время T0", "0"),
                                   ("введите максимальное время TM", "0")]:
                t.expect(prompt.encode())
                t.send(answer.encode() + b"\r")
            t.expect(b"Y(0.000)=  2.00000")
            t.send(b"\r")
            self.assertEqual(t.finish(), 0)
            self.assertIn("1\b \b2".encode(), t.screen())

    def test_a_report_waits_for_enter(self):
        with at_a_terminal("fft_demo") as t:
            t.expect(b"K=10 X= -0.000 Y=  0.000")
            # Still reading after its last line: what is typed is echoed, and only Enter ends it.
            t.send(b"later")
            t.expect(b"later")
            self.assertIsNone(t.process.poll())
            t.send(b"\r")
            self.assertEqual(t.finish(), 0)


if __name__ == "__main__":
    unittest.main()
