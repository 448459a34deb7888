"""Hostile bytes on a pipe, at every prompt of the synthesis programs and at the final wait of
every program: each run ends by itself, with status 0 or 106 and then exactly the one-line
message, never by a signal, never with anything on the standard error (a sanitizer report);
its output up to the hostile prompt is the normal dialogue, and the same bytes give the same
output again. A piped line is data, taken whole however long (a typed one holds at most 126
characters)."""

import random
import unittest

from hostile import ERROR_LINE, REPORTS, SYNTHESIS, run_piped, screen_lines
from program_runs import DIALOGUE, HOST, lf

GARBAGE = random.Random(20240106).randbytes(4096)

# name, bytes, status at the integer prompt, at a real prompt, at the final wait.
# None stands for "0 or 106", where the outcome rests on what the random bytes happen to hold.
HOSTILE = [
    ("empty input", b"", 0, 0, 0),
    ("binary garbage", GARBAGE, None, None, 0),
    ("binary garbage in lines", GARBAGE.replace(b"\x1b", b"\n"), None, None, 0),
    ("only NUL bytes", b"\0" * 4096, 0, 0, 0),
    ("NUL inside a number", b"1\0.5\n", 106, 0, 0),  # NUL is ignored like any control key
    ("1000 digits on one line", b"7" * 1000 + b"\n", 106, 106, 0),
    ("5000 letters, no line end", b"x" * 5000, 106, 106, 0),
    # The line is taken whole: the "1" behind the blanks is read.
    ("1000 blanks, then a number", b" " * 1000 + b"1\n", 0, 0, 0),
    # A read takes 32 or 64 of the zeros, the value 0.
    ("200 zeros, then 5", b"0" * 200 + b"5\n", 0, 0, 0),
    ("only escape sequences",
     b"\x1b[A\x1b[B\x1b[15~\x1bOP\x1b[1;5D\x1b[[A" * 200 + b"\x1b", 0, 0, 0),
    ("Esc erases the line", b"12x\x1b\n", 0, 0, 0),
    ("only Ctrl-Z", b"\x1a" * 1000, 0, 0, 0),
    ("Ctrl-Z lines", b"\x1a\r\n" * 100, 0, 0, 0),
    ("invalid UTF-8", b"\xff\xfe\xc0\xaf\xed\xa0\x80\xf8\x88\x80\x80\x80\xe2\x82\n", 0, 0, 0),
    ("invalid UTF-8 inside a number", b"0\xff.\xc05\n", 106, 0, 0),
    ("a Cyrillic letter", "д\n".encode(), 106, 106, 0),
    ("ends in the middle of a line", b"3", 0, 0, 0),
    ("ends in the middle of a malformed line", b"5x", 106, 106, 0),
    ("only CR", b"\r" * 1000, 0, 0, 0),
    ("only erasing keys", b"\x08\x7f\x13\x01" * 200 + b"\n", 0, 0, 0),
    ("only recall keys", b"\x04\x06" * 100 + b"\n", 0, 0, 0),
    ("every control character", bytes(range(33)) * 100, 0, 0, 0),
    ("2000 lines of 1", b"1\n" * 2000, 0, 0, 0),
]

# In code page 866 every byte from 0x80 up is a character, so the rows that are invalid UTF-8 on
# a Linux terminal are tokens of letters on a Windows host: a number prompt gives 106, the final
# wait 0.
STATUSES_ON_HOST = {
    "windows": {
        "invalid UTF-8": (106, 106, 0),
        "invalid UTF-8 inside a number": (106, 106, 0),
    },
}.get(HOST.name, {})


def statuses(row, *expected):
    """The statuses of a row on this host, at the integer prompt, a real one and the end."""
    return STATUSES_ON_HOST.get(row, expected)


# Every prompt of the dialogue is met once.
ANSWERS = {name: DIALOGUE for name in SYNTHESIS}


def dialogue_prefixes(name):
    """For each prompt of a normal run (and the final wait, last), the output shown up to it."""
    answers = ANSWERS[name]
    rc, out, err = run_piped(name, b"".join(a + b"\n" for a in answers) + b"\n")
    assert rc == 0 and err == b"", (name, rc, out, err)
    lines = out.split(b"\n")
    # Prompt i is line 2i; its answer's echo follows it. At the end the echo of the last Enter.
    prefixes = [b"\n".join(lines[:2 * i + 1]) + b"\n" for i in range(len(answers))]
    prefixes.append(out[:out.rindex(b"\n", 0, len(out) - 1) + 1])
    return prefixes


def report_prefix(name):
    rc, out, err = run_piped(name, b"\n")
    assert rc == 0 and err == b"" and out.endswith(b"\n"), (name, rc, out, err)
    return out[:out.rindex(b"\n", 0, len(out) - 1) + 1]


class HostileInput(unittest.TestCase):
    def check_run(self, name, data, prefix, status):
        rc, out, err = run_piped(name, data)
        self.assertGreaterEqual(rc, 0, f"killed by signal {-rc}")
        self.assertEqual(err, b"")
        self.assertIn(rc, (0, 106) if status is None else (status,), out[-300:])
        self.assertTrue(lf(out).startswith(lf(prefix)), out[:len(prefix) + 100])
        found = list(ERROR_LINE.finditer(out))
        if rc == 106:
            self.assertEqual(len(found), 1, out[-300:])
            self.assertEqual(found[0].group(1), b"106")
            self.assertEqual(found[0].end(), len(out), "nothing follows the message")
            self.assertEqual(out.count(b"Runtime error"), 1)
        else:
            self.assertNotIn(b"Runtime error", out)
        if HOST.name == "native":
            self.assertNotIn(b"\r\n", out, "a pipe gets this system's line end, LF")
        # In the host's character set (strict UTF-8 on Linux: an invalid byte is never echoed).
        screen_lines(out)
        self.assertEqual(run_piped(name, data), (rc, out, err), "the same keys, the same run")

    def test_every_prompt_of_the_synthesis_programs(self):
        for name in ANSWERS:
            answers = ANSWERS[name]
            prefixes = dialogue_prefixes(name)
            for at, prefix in enumerate(prefixes):
                typed = b"".join(a + b"\n" for a in answers[:at])
                for row, data, *expected in HOSTILE:
                    at_int, at_real, at_end = statuses(row, *expected)
                    status = at_int if at == 0 else at_real if at < len(answers) else at_end
                    with self.subTest(program=name, prompt=at, input=row):
                        self.check_run(name, typed + data, prefix, status)

    def test_the_final_wait_of_the_report_programs(self):
        for name in REPORTS:
            prefix = report_prefix(name)
            for row, data, *expected in HOSTILE:
                with self.subTest(program=name, input=row):
                    self.check_run(name, data, prefix, statuses(row, *expected)[2])


if __name__ == "__main__":
    unittest.main()
