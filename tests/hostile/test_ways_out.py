"""The ways out of the real programs that the console's own tests do not take: a standard output
closed early by `head`, with input on a pipe, and the interrupt key during a long output under a
terminal. A terminating signal while a line is awaited, and the interrupt key while waiting, are
the console's own tests."""

import signal
import subprocess
import unittest

from hostile import ENV, PROGRAMS, REPORTS, RUN_TIMEOUT, program, pty

PROMPT = "введите".encode()

# A million lines: 0 to 1 in steps of 1E-6.
LONG_RUN = {
    "series_synth": [b"1", b"0", b"1", b"0", b"1", b"1E-6", b"0", b"1"],
    "series_synth_phase": [b"1", b"0", b"1", b"0", b"1", b"1E-6", b"0", b"1"],
}


def through_head(name, data, pipe_ignored=False):
    """`name | head -1`, `data` on a pipe, written once head has gone, so that the program meets
    the closed output at its next write. Gives (status, what head printed, the stderr)."""
    p = subprocess.Popen([program(name)], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, env=ENV,
                         preexec_fn=(lambda: signal.signal(signal.SIGPIPE, signal.SIG_IGN))
                         if pipe_ignored else None)
    head = subprocess.Popen(["head", "-1"], stdin=p.stdout, stdout=subprocess.PIPE)
    p.stdout.close()
    try:
        first, _ = head.communicate(timeout=RUN_TIMEOUT)
        try:
            p.stdin.write(data)
            p.stdin.close()
        except BrokenPipeError:  # it ended before it read all of it
            pass
        p.wait(timeout=RUN_TIMEOUT)
        err = p.stderr.read()
    finally:
        p.kill()
        p.wait()
        p.stderr.close()
    return p.returncode, first, err


class ClosedOutput(unittest.TestCase):
    def test_every_program_ends_quietly_as_killed_by_sigpipe(self):
        for name in PROGRAMS:
            answers = LONG_RUN.get(name, [])
            data = b"".join(a + b"\n" for a in answers) + b"\n"
            with self.subTest(program=name):
                rc, first, err = through_head(name, data)
                self.assertEqual(rc, -signal.SIGPIPE)
                self.assertTrue(first.endswith(b"\n") and b"\r" not in first and first.count(b"\n") == 1, first)
                self.assertEqual(err, b"")

    def test_with_sigpipe_ignored_from_the_start_the_status_is_141(self):
        for name in ("series_synth", REPORTS[0]):
            data = b"".join(a + b"\n" for a in LONG_RUN.get(name, [])) + b"\n"
            with self.subTest(program=name):
                rc, _, err = through_head(name, data, pipe_ignored=True)
                self.assertEqual(rc, 128 + signal.SIGPIPE)
                self.assertEqual(err, b"")


class InterruptDuringOutput(unittest.TestCase):
    def test_the_interrupt_key_ends_after_the_batch_with_caret_c_and_255(self):
        for name, answers in LONG_RUN.items():
            for how in ("key", "signal"):
                with self.subTest(program=name, by=how), pty(name) as t:
                    for i, answer in enumerate(answers):
                        t.expect_count(PROMPT, i + 1)
                        t.send(answer + b"\r")
                    t.expect(b"Y(0.000")
                    if how == "key":
                        t.send(b"\x03")
                    else:
                        t.process.send_signal(signal.SIGINT)
                    self.assertEqual(t.finish(), 255)
                    screen = t.screen()
                    self.assertTrue(screen.endswith(b"^C\r\n"), screen[-200:])
                    self.assertNotIn(b"Runtime error", screen)
                    self.assertEqual(t.attributes(), t.original)
                    if how == "signal":
                        # The notice is acted on after a batch, and a batch ends with a line:
                        # "^C" stands at the start of its own line, behind a whole result line.
                        # (The key itself makes the terminal drop the output not yet shown.)
                        before = screen[:-len(b"^C\r\n")]
                        self.assertTrue(before.endswith(b"\r\n"), before[-200:])
                        last = before[:-2].rsplit(b"\r\n", 1)[-1]
                        self.assertRegex(last, rb"^Y\( *\d\.\d{3}\)= *-?\d+\.\d{5}$")


if __name__ == "__main__":
    unittest.main()
