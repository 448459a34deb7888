"""The five Windows programs through pipes: the golden transcripts byte for byte (in code page
866, what a Windows program reads and writes on a pipe), the dialogue's malformed numbers and its
end of input, and the hostile input table at every prompt, as the Linux tests run them."""

import re
import subprocess
import unittest

from emulated import ENCODING, ERROR_LINE, PROGRAMS, cp866, run_piped
from golden_test import ANSWERS as DIALOGUE_ANSWERS
from golden_test import PROMPTS, Transcript, transcripts
from test_hostile_input import ANSWERS as HOSTILE_ANSWERS
from test_hostile_input import HOSTILE

REPORTS = ("fft_demo", "pulse_harmonics", "sampled_spectrum")

# In code page 866 every byte from 0x80 up is a character, so the rows that are invalid UTF-8 on
# a Linux terminal are tokens of letters here: a number prompt gives 106, the final wait 0.
CP866_STATUSES = {
    "invalid UTF-8": (106, 106, 0),
    "invalid UTF-8 inside a number": (106, 106, 0),
}


def typed(transcript):
    """What the user types in a transcript, as a Windows pipe carries it."""
    return bytes(transcript.stdin).decode("utf-8").encode(ENCODING)


def screen_lines(out):
    """The lines as a console shows them: "\\b" steps back, a character overwrites."""
    lines = []
    for raw in out.decode(ENCODING).split("\r\n"):
        line, column = [], 0
        for ch in raw:
            if ch == "\b":
                column = max(column - 1, 0)
            elif ch == "\r":
                column = 0
            else:
                if column < len(line):
                    line[column] = ch
                else:
                    line.append(ch)
                column += 1
        lines.append("".join(line).rstrip(" "))
    return lines


class GoldenTranscripts(unittest.TestCase):
    def test_every_transcript_byte_for_byte(self):
        self.assertTrue(transcripts())
        for t in map(Transcript, transcripts()):
            with self.subTest(transcript=t.path.name, program=t.program):
                result = run_piped(t.program, typed(t))
                self.assertEqual(result.stderr, b"")
                # A pipe of Windows gets the system's line end, CR LF.
                self.assertRegex(result.stdout, t.pattern(ENCODING, b"\r\n"),
                                 msg="\n" + result.stdout.decode(ENCODING, "replace"))
                self.assertEqual(result.status, t.status)

    def test_every_program_has_a_transcript(self):
        self.assertEqual({Transcript(p).program for p in transcripts()}, set(PROGRAMS))


class ReportPrograms(unittest.TestCase):
    def test_end_of_input_during_the_final_wait_ends_normally(self):
        for name in REPORTS:
            t = Transcript(next(p for p in transcripts() if p.stem == name))
            for stdin in [subprocess.DEVNULL, None]:  # the NUL device, and an empty pipe
                with self.subTest(program=name, stdin="devnull" if stdin else "empty pipe"):
                    closed = run_piped(name, b"", stdin=stdin)
                    self.assertEqual(closed.status, 0)
                    # The same report, without the echo of a final Enter.
                    expected = "".join(line + "\r\n" for line in t.screen[:-1])
                    self.assertEqual(closed.stdout, cp866(expected))


class SynthesisDialogue(unittest.TestCase):
    def test_malformed_numbers_end_with_106_at_any_prompt(self):
        cases = [(0, "5x"), (0, "1.5"), (0, "2147483648"), (0, "+"), (1, "1.5.5"), (1, "e3"),
                 (2, "abc"), (3, "5,5"), (4, "1e"), (5, "1e+"), (6, "1E64"), (7, "1.8E38"),
                 (7, "значение")]
        for position, token in cases:
            for name in ["series_synth", "series_synth_phase"]:
                with self.subTest(program=name, prompt=position, token=token):
                    answers = DIALOGUE_ANSWERS[:position] + [token] + DIALOGUE_ANSWERS[position + 1:]
                    result = run_piped(name, cp866("".join(a + "\n" for a in answers)))
                    self.assertEqual(result.status, 106)
                    out = result.stdout.decode(ENCODING)
                    self.assertNotIn("Y(", out)
                    self.assertRegex(out, re.escape(token) + "\r\n"
                                     r"Runtime error 106 at [0-9A-F]{4}:[0-9A-F]{4}\.\r\n\Z")
                    # Every prompt up to the one answered badly, and none after it.
                    shown = [line for line in out.split("\r\n") if line.startswith("введите")]
                    self.assertEqual(len(shown), position + 1)
                    if name == "series_synth":
                        self.assertEqual(shown, PROMPTS[:position + 1])

    def test_end_of_input_at_a_prompt_never_hangs(self):
        for name in ["series_synth", "series_synth_phase"]:
            for stdin in [b"", b"2", b"1\n0\n1", b"1\r\n0\r\n1\r\n"]:
                with self.subTest(program=name, stdin=stdin):
                    result = run_piped(name, stdin)
                    self.assertEqual(result.status, 0)
                    out = result.stdout.decode(ENCODING)
                    self.assertIn("введите максимальное время TM\r\n", out)
                    self.assertIn("Y(0.000)=", out)


def dialogue_prefixes(name):
    """For each prompt of a normal run (and the final wait, last), the output shown up to it."""
    answers = HOSTILE_ANSWERS[name]
    rc, out, err = run_piped(name, b"".join(a + b"\n" for a in answers) + b"\n")
    assert rc == 0 and err == b"", (name, rc, out, err)
    lines = out.split(b"\r\n")
    prefixes = [b"\r\n".join(lines[:2 * i + 1]) + b"\r\n" for i in range(len(answers))]
    prefixes.append(out[:-2])
    return prefixes


class HostileInput(unittest.TestCase):
    """The hostile table of the Linux tests, byte for byte through a pipe: every run ends by
    itself with 0 or 106 and then exactly the one-line message, shows the normal dialogue up to
    the hostile prompt, and the same bytes give the same run again (a piped line is data, taken
    whole however long)."""

    def check_run(self, name, data, prefix, status):
        rc, out, err = run_piped(name, data)
        self.assertEqual(err, b"")
        self.assertIn(rc, (0, 106) if status is None else (status,), out[-300:])
        self.assertTrue(out.startswith(prefix), out[:len(prefix) + 100])
        found = list(ERROR_LINE.finditer(out))
        if rc == 106:
            self.assertEqual(len(found), 1, out[-300:])
            self.assertEqual(found[0].group(1), b"106")
            self.assertEqual(found[0].end(), len(out), "nothing follows the message")
        else:
            self.assertNotIn(b"Runtime error", out)
        screen_lines(out)  # a piped line is data, taken whole however long
        self.assertEqual(run_piped(name, data), (rc, out, err), "the same keys, the same run")

    def statuses(self, row, at_int, at_real, at_end):
        return CP866_STATUSES.get(row, (at_int, at_real, at_end))

    def test_every_prompt_of_the_synthesis_programs(self):
        for name, answers in HOSTILE_ANSWERS.items():
            prefixes = dialogue_prefixes(name)
            for at, prefix in enumerate(prefixes):
                before = b"".join(a + b"\n" for a in answers[:at])
                for row, data, *expected in HOSTILE:
                    at_int, at_real, at_end = self.statuses(row, *expected)
                    status = at_int if at == 0 else at_real if at < len(answers) else at_end
                    with self.subTest(program=name, prompt=at, input=row):
                        self.check_run(name, before + data, prefix, status)

    def test_the_final_wait_of_the_report_programs(self):
        for name in REPORTS:
            rc, out, err = run_piped(name, b"\n")
            self.assertEqual((rc, err), (0, b""))
            for row, data, *expected in HOSTILE:
                with self.subTest(program=name, input=row):
                    self.check_run(name, data, out[:-2], self.statuses(row, *expected)[2])


if __name__ == "__main__":
    unittest.main()
