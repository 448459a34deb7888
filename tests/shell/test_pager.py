"""A report paged with the real less, as a user runs it at a shell: `fft_demo | less`, Enter,
then q. Both programs read the same terminal, so either may take a key; whatever the order,
the terminal is left exactly as it was found."""

import itertools
import os
import shlex
import tempfile
import termios
import time
import unittest

import process_state

from program_runs import DEFAULT_ENV
from shell_support import PROGRAMS, RUN_TIMEOUT, program
from pty_session import PtySession

RUNS = 3  # the pager starts beside the program: a race, when the program changes the terminal


def ended(session, within):
    deadline = time.monotonic() + within
    while session.process.poll() is None and time.monotonic() < deadline:
        session._read_some(0.05)
    return session.process.poll() is not None


def press_until_ended(session, keys):
    """The keys in turn, again and again, until every process of the session has ended: a key
    the program takes is not the pager's, so which one ends first is not known."""
    for _ in range(10):
        for key in keys:
            session.send(key)
            if ended(session, 0.5):
                return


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
                    press_until_ended(s, (b"\r", b"q"))
                    self.assertEqual(s.finish(), 0)
                    self.assertEqual(s.attributes(), s.original)

    def test_the_terminal_is_as_found_after_paging_a_dialogue(self):
        # The program asks at once and holds the terminal's echo back while it waits for the
        # answer. The pager starts beside it, or once the echo is held (it then saves that as
        # the terminal's own, and puts it back when it quits). An answer "q" ends the program
        # with a run-time error, a "q" the pager takes ends the pager; the terminal is as found
        # once both have ended.
        env = {**DEFAULT_ENV, "TERM": "xterm", "LESS": "", "LESSHISTFILE": "-"}
        synth = shlex.quote(program("series_synth"))
        for late, run in itertools.product((False, True), range(RUNS)):
            with self.subTest(late=late, run=run), tempfile.TemporaryDirectory() as folder:
                go = os.path.join(folder, "go")
                os.mkfifo(go)
                reader = f"{{ read go < {shlex.quote(go)}; exec less; }}" if late else "less"
                with PtySession("/bin/sh", args=["-c", f"{synth} | {reader}"], env=env,
                                job_control=True, timeout=RUN_TIMEOUT) as s:
                    if late:
                        process_state.wait_until(lambda: not s.attributes()[3] & termios.ECHO,
                                                 "the echo is held", RUN_TIMEOUT)
                        with open(go, "w") as f:
                            f.write("\n")
                    s.expect("введите".encode())  # the first prompt, shown by the pager
                    press_until_ended(s, (b"q", b"\r"))
                    self.assertEqual(s.finish(), 0)
                    self.assertEqual(s.attributes(), s.original)


if __name__ == "__main__":
    unittest.main()
