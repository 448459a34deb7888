"""Input that is not a terminal: its bytes are the keys, its end is the end of the input, and the
echo makes the output the same screen that typing would. Output that is closed early."""

import os
import signal
import subprocess
import unittest

from harness import RUN_TIMEOUT, env_with, program, run_piped, utf8

PROMPT = utf8("введите строку\r\n")


def screen(*lines):
    """The screen of console_echo for the lines collected: each echoed, then written back."""
    return PROMPT + b"".join(utf8(f"{line}\r\ngot:{line}\r\n") for line in lines)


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
            ("editing keys act as typed", b"12\x7f3\x1b[A\n", PROMPT + b"12\b \b3\r\ngot:13\r\n"),
            ("a character without a CP866 form", utf8("a€b\n"), screen("ab")),
            ("q ends it", b"ab\nq\ncd\n", screen("ab") + b"q\r\n"),
            ("127 characters: 126 kept", b"x" * 127 + b"\n", screen("x" * 126)),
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
                self.assertEqual(out, utf8("введите число гармоник\r\nN=    0\r\n"))

    def test_standard_input_closed(self):
        p = subprocess.run([program("exit_halt")], stdin=subprocess.DEVNULL,
                           preexec_fn=lambda: os.close(0), capture_output=True,
                           timeout=RUN_TIMEOUT, env=env_with(LANG="C.UTF-8"))
        self.assertEqual(p.returncode, 0)
        self.assertTrue(p.stdout.endswith(b"N=    0\r\n"), p.stdout)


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
