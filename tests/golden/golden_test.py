"""Whole runs of the five programs with piped input, compared byte for byte with the golden
transcripts (read by tests/support/golden.py), on the host the tests run on: in the host's
character set, what a program reads and writes on a pipe. What needs a Linux terminal or
locale is the native host's.
"""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

import program_runs
from golden import FOLDER as HERE
from golden import Transcript, of_program, transcripts
from program_runs import DEFAULT_ENV, HOST, REPORTS, SUITE, SYNTHESIS, lf, text

NATIVE = HOST.name == "native"


def run(name, stdin, env=None):
    return program_runs.run_piped(name, stdin, {**DEFAULT_ENV, **(env or {})})


class GoldenTranscripts(unittest.TestCase):
    def test_every_transcript(self):
        self.assertTrue(transcripts())
        for path in transcripts():
            with self.subTest(transcript=str(path.relative_to(HERE))):
                t = Transcript(path)
                result = run(t.program, t.typed(HOST.encoding))
                self.assertEqual(result.stderr, b"")
                self.assertRegex(result.stdout, t.pattern(HOST.encoding),
                                 msg="\n" + result.stdout.decode(HOST.encoding, "replace"))
                self.assertEqual(result.status, t.status)

    def test_every_program_has_a_transcript(self):
        self.assertEqual({Transcript(p).program for p in transcripts()}, set(SUITE))

    @unittest.skipUnless(NATIVE, "a Linux locale")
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
            t = of_program("pulse_harmonics")
            result = run(t.program, bytes(t.stdin),
                         {"LOCPATH": locales, "LANG": "ru_RU.IBM866"})
            self.assertRegex(result.stdout, t.pattern("cp866"))
            self.assertEqual(result.status, 0)


class ReportPrograms(unittest.TestCase):
    def test_end_of_input_during_the_final_wait_ends_normally(self):
        for name in REPORTS:
            t = of_program(name)
            for stdin in [subprocess.DEVNULL, None]:  # the null device, and an empty pipe
                with self.subTest(program=name, stdin="null device" if stdin else "empty pipe"):
                    closed = program_runs.run_piped(name, stdin=stdin)
                    self.assertEqual(closed.status, 0)
                    # The same report, without the echo of a final Enter.
                    expected = t.output(HOST.encoding, "\n", lines=len(t.screen) - 1)
                    self.assertEqual(lf(closed.stdout), expected)

    def test_the_final_wait_discards_what_is_typed(self):
        result = run("sampled_spectrum", b"anything at all 123\n")
        self.assertTrue(lf(result.stdout).endswith(b"anything at all 123\n"))
        self.assertEqual(result.status, 0)


# The answers of a complete series_synth dialogue, and its prompts.
ANSWERS = [a.decode() for a in program_runs.DIALOGUE]
PROMPTS = ["введите число гармоник", "введите A0", "введите A1", "введите B1",
           "введите частоту F", "введите шаг выдачи сигнала по времени DT",
           "введите начальное время T0", "введите максимальное время TM"]


class SynthesisDialogue(unittest.TestCase):
    def test_malformed_numbers_end_with_106_at_any_prompt(self):
        cases = [(0, "5x"), (0, "1.5"), (0, "2147483648"), (0, "+"), (1, "1.5.5"), (1, "e3"),
                 (2, "abc"), (3, "5,5"), (4, "1e"), (5, "1e+"), (6, "1E64"), (7, "1.8E38"),
                 (7, "значение")]
        for position, token in cases:
            for name in SYNTHESIS:
                with self.subTest(program=name, prompt=position, token=token):
                    answers = ANSWERS[:position] + [token] + ANSWERS[position + 1:]
                    result = run(name, text("".join(a + "\n" for a in answers)))
                    self.assertEqual(result.status, 106)
                    out = HOST.decode(lf(result.stdout))
                    self.assertNotIn("Y(", out)
                    self.assertRegex(out, re.escape(token) + "\n"
                                     r"Runtime error 106 at [0-9A-F]{4}:[0-9A-F]{4}\.\n\Z")
                    # Every prompt up to the one answered badly, and none after it.
                    shown = [line for line in out.split("\n") if line.startswith("введите")]
                    self.assertEqual(len(shown), position + 1)
                    if name == "series_synth":
                        self.assertEqual(shown, PROMPTS[:position + 1])

    def test_number_of_harmonics_keeps_its_low_16_bits(self):
        # 70000 is 4464 in 16 bits: exactly 4464 pairs are asked for, and the last is summed.
        pairs = 4464
        answers = ["70000", "0"] + ["0", "0"] * (pairs - 1) + ["1", "0"] + ["1", "1", "0", "0"]
        result = run("series_synth", "".join(a + "\n" for a in answers).encode())
        self.assertEqual(result.status, 0)
        out = HOST.decode(lf(result.stdout))
        self.assertIn(f"введите A{pairs}\n", out)
        self.assertIn(f"введите B{pairs}\n", out)
        self.assertNotIn(f"введите A{pairs + 1}\n", out)
        self.assertIn("Y(0.000)=  1.00000\n", out)

    def test_end_of_input_at_a_prompt_never_hangs(self):
        # At end of input each read gives 0, so the dialogue runs to its end on zeros.
        for name in SYNTHESIS:
            for stdin in [b"", b"2", b"1\n0\n1", b"1\r\n0\r\n1\r\n"]:
                with self.subTest(program=name, stdin=stdin):
                    result = run(name, stdin)
                    self.assertEqual(result.status, 0)
                    out = HOST.decode(lf(result.stdout))
                    self.assertIn("введите максимальное время TM\n", out)
                    self.assertIn("Y(0.000)=", out)


def at_a_terminal(name):
    """The program `name` on a pseudo-terminal of its own, which is its controlling terminal."""
    return program_runs.pty(name)


@unittest.skipUnless(NATIVE, "a Linux pseudo-terminal (the Windows console has tests of its own)")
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
