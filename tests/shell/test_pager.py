"""A report paged with the real less, as a user runs it at a shell: `fft_demo | less`, Enter,
then q. Both programs read the same terminal, so either may take a key; whatever the order,
the terminal is left exactly as it was found."""

import time
import unittest

from program_runs import DEFAULT_ENV
from shell_support import PROGRAMS, RUN_TIMEOUT, program
from pty_session import PtySession

RUNS = 3  # the pager starts beside the program: a race, when the program changes the terminal


def ended(session, within):
    deadline = time.monotonic() + within
    while session.process.poll() is None and time.monotonic() < deadline:
        session._read_some(0.05)
    return session.process.poll() is not None


class Pager(unittest.TestCase):
    def test_the_terminal_is_as_found_after_paging_a_report(self):
        env = {**DEFAULT_ENV, "TERM": "xterm", "LESS": "", "LESSHISTFILE": "-"}
        for name in ("fft_demo", "pulse_harmonics"):
            for run in range(RUNS):
                with self.subTest(program=name, run=run), PtySession(
                        "/bin/sh", args=["-c", f"'{program(name)}' | less"], env=env,
                        job_control=True, timeout=RUN_TIMEOUT) as s:
                    s.expect(b"\r\n:")  # the first page and less's prompt
                    # Enter and q, again until both have ended: a key the program takes is not
                    # less's, and the program waits for its Enter after less has gone.
                    for _ in range(10):
                        s.send(b"\r")
                        if ended(s, 0.5):
                            break
                        s.send(b"q")
                        if ended(s, 0.5):
                            break
                    self.assertEqual(s.finish(), 0)
                    self.assertEqual(s.attributes(), s.original)


if __name__ == "__main__":
    unittest.main()
