"""Input that is not a terminal: its bytes are the keys, its end is the end of the input, and the
echo makes the output the same screen that typing would, with the line ends of a pipe (LF). Its
lines are data: a Tab is kept and separates, and a line is taken whole however long. Output
that is closed early, and output that would block."""

import os
import signal
import subprocess
import unittest

from harness import RUN_TIMEOUT, env_with, program, run_piped, utf8
from program_runs import piped

PROMPT = piped(utf8("введите строку\r\n"))


def screen(*lines):
    """What console_echo writes to a pipe for the lines collected: each echoed, then written
    back."""
    return PROMPT + b"".join(piped(utf8(f"{line}\r\ngot:{line}\r\n")) for line in lines)


class PipedInput(unittest.TestCase):
    def test_line_ends_and_the_end_of_the_input(self):
        rows = [
            ("LF", b"ab\ncd\n", screen("ab", "cd")),
            ("CR LF", b"ab\r\ncd\r\n", screen("ab", "cd")),
            ("CR", b"ab\rcd\r", screen("ab", "cd")),
            ("no final line end", b"ab\ncd", screen("ab", "cd")),
            ("empty lines", b"\n\nab\n", screen("", "", "ab")),
            ("empty input", b"", PROMPT),
            ("Cyrillic in UTF-8", utf8("дж\n"), screen("дж")),
            ("editing keys act as typed", b"12\x7f3\x1b[A\n", PROMPT + b"12\b \b3\ngot:13\n"),
            ("a character without a CP866 form", utf8("a€b\n"), screen("ab")),
            ("q ends it", b"ab\nq\ncd\n", screen("ab") + b"q\n"),
            ("a Tab is kept", b"2\t8\n\t\n", screen("2\t8", "\t")),
            ("a line longer than a typed one is kept whole", b"x" * 127 + b"\n",
             screen("x" * 127)),
            ("a line of 100000 characters", b" " * 99997 + b"0.5\n", screen(" " * 99997 + "0.5")),
        ]
        for name, data, expected in rows:
            with self.subTest(name):
                rc, out, err = run_piped("console_echo", data)
                self.assertEqual((rc, out, err), (0, expected, b""))

    def test_a_number_program_at_the_end_of_its_input(self):
        # read_int at the end of the input gives 0 without an error, and the final wait returns
        for stdin in (subprocess.DEVNULL, None):
            with self.subTest(stdin=stdin):
                rc, out, _ = run_piped("exit_halt", b"", stdin=stdin)
                self.assertEqual(rc, 0)
                self.assertEqual(out, utf8("введите число гармоник\nN=    0\n"))

    def test_standard_input_closed(self):
        p = subprocess.run([program("exit_halt")], stdin=subprocess.DEVNULL,
                           preexec_fn=lambda: os.close(0), capture_output=True,
                           timeout=RUN_TIMEOUT, env=env_with(LANG="C.UTF-8"))
        self.assertEqual(p.returncode, 0)
        self.assertTrue(p.stdout.endswith(b"N=    0\n"), p.stdout)


class DataLines(unittest.TestCase):
    """A piped line reads as the same line with its Tabs made blanks, or with its long run of
    blanks cut to one: only the echo of what was read differs."""

    def test_a_program_reads_a_piped_line_whole(self):
        # N, A0, then the rest of series_synth's dialogue: the A0 line varies.
        rest = b"1\n0\n1\n0.5\n0\n1\n"
        rows = [
            ("a Tab between two numbers", b"2\t8", b"2 8"),
            ("Tabs around a number", b"\t\t7\t", b"  7 "),
            ("a number behind 124 blanks", b" " * 124 + b"0.5", b" 0.5"),
            ("a number behind 5000 blanks", b" " * 5000 + b"-3", b" -3"),
        ]
        for name, line, same in rows:
            with self.subTest(name):
                got = run_piped("series_synth", b"1\n" + line + b"\n" + rest)
                expected = run_piped("series_synth", b"1\n" + same + b"\n" + rest)
                self.assertEqual(got[0], 0)
                self.assertEqual(got[2], b"")
                self.assertEqual(got[1].replace(line + b"\n", same + b"\n", 1), expected[1])
                self.assertIn(b"\n" + line + b"\n", got[1])  # the echo shows what was read


class ClosedOutput(unittest.TestCase):
    def test_output_closed_early_ends_as_killed_by_sigpipe_without_a_word(self):
        # as in `console_echo < lines | head -1`
        p = subprocess.Popen([program("console_echo")], stdin=subprocess.PIPE,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             env=env_with(LANG="C.UTF-8"))
        try:
            first = p.stdout.readline()
            p.stdout.close()
            try:
                p.stdin.write(b"line\n" * 100000)
                p.stdin.close()
            except BrokenPipeError:
                pass
            p.wait(timeout=RUN_TIMEOUT)
            err = p.stderr.read()
        finally:
            p.kill()
            p.stderr.close()
        self.assertEqual(first, PROMPT)
        self.assertEqual(p.returncode, -signal.SIGPIPE)
        self.assertEqual(err, b"")


if __name__ == "__main__":
    unittest.main()
