"""Output that cannot be written ends a program at once: one line on the standard error, the
terminal given back, status 4; a closed pipe stays what it was (SIGPIPE). Through the real
programs, on a full device, on a closed standard output, and on a file that can grow only to a
given size, so that the failing write is the one of the last line."""

import errno
import fcntl
import os
import resource
import signal
import subprocess
import tempfile
import unittest

import process_state
from shell_support import ANSWERS, ENV, PROGRAMS, RUN_TIMEOUT, program, pty, run

WRITE_ERROR = 4


def message(name, code):
    return f"{name}: write error: {os.strerror(code)}\n".encode()


def limited_to(size):
    """A child whose files can grow to `size` bytes: a write past it fails with EFBIG."""
    def limit():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (size, size))
    return limit


class WriteErrors(unittest.TestCase):
    def test_a_full_device_at_the_first_report_line_or_prompt(self):
        for name in PROGRAMS:
            with self.subTest(program=name), open("/dev/full", "wb") as full:
                p = run(name, data=ANSWERS[name], stdout=full)
                self.assertEqual(p.returncode, WRITE_ERROR)
                self.assertEqual(p.stderr, message(name, errno.ENOSPC))

    def test_a_closed_standard_output(self):
        for name in ("fft_demo", "series_synth"):
            with self.subTest(program=name):
                p = subprocess.run([program(name)], input=ANSWERS[name], stderr=subprocess.PIPE,
                                   env=ENV, timeout=RUN_TIMEOUT, preexec_fn=lambda: os.close(1))
                self.assertEqual(p.returncode, WRITE_ERROR)
                self.assertEqual(p.stderr, message(name, errno.EBADF))

    def test_the_last_line_or_a_later_prompt_that_does_not_fit(self):
        for name in PROGRAMS:
            whole = run(name, data=ANSWERS[name])
            self.assertEqual(whole.returncode, 0)
            out = whole.stdout
            cases = {"last line": len(out) - 1}
            if name.startswith("series_synth"):  # the third prompt, behind two answers
                cases["a prompt"] = out.index("введите".encode(), out.index(b"\n1\n")) + 3
            for where, size in cases.items():
                with self.subTest(program=name, at=where), tempfile.TemporaryFile() as f:
                    p = run(name, data=ANSWERS[name], stdout=f, preexec_fn=limited_to(size))
                    self.assertEqual(p.returncode, WRITE_ERROR)
                    self.assertEqual(p.stderr, message(name, errno.EFBIG))
                    f.seek(0)
                    self.assertEqual(f.read(), out[:size], "all that fits is written")

    def test_a_closed_pipe_still_ends_as_killed_by_sigpipe(self):
        # The reading end is closed before the program starts: closed after, it would race
        # with a program that writes its whole report into the pipe's buffer and ends.
        read_end, write_end = os.pipe()
        os.close(read_end)
        p = subprocess.Popen([program("fft_demo")], stdin=subprocess.DEVNULL,
                             stdout=write_end, stderr=subprocess.PIPE, env=ENV)
        os.close(write_end)
        _, err = p.communicate(timeout=RUN_TIMEOUT)
        self.assertEqual(p.returncode, -signal.SIGPIPE)
        self.assertEqual(err, b"")

    def test_at_a_terminal_the_message_shows_and_the_terminal_is_as_found(self):
        with open("/dev/full", "wb") as full, pty("series_synth", stdout=full) as s:
            self.assertEqual(s.finish(), WRITE_ERROR)
            self.assertEqual(s.screen(), message("series_synth", errno.ENOSPC).replace(b"\n", b"\r\n"))
            self.assertEqual(s.attributes(), s.original)


# A run of 20001 instants: its lines (about 600 KB) and its CSV fill a pipe many times over.
LONG_RUN = b"1\n0\n1\n0\n1\n0.001\n0\n20\n\n"


def pipe_capacity(fd):
    return fcntl.fcntl(fd, 1032)  # F_GETPIPE_SZ


class PipeOutput(unittest.TestCase):
    """The standard output a pipe that someone else set non-blocking, or whose reader goes
    away: every write of ours waits and completes, and a gone reader is the quiet 141."""

    def start(self, args, stdout):
        return subprocess.Popen([program("series_synth"), *args], stdin=subprocess.PIPE,
                                stdout=stdout, stderr=subprocess.PIPE, env=ENV)

    def test_a_non_blocking_pipe_and_a_slow_reader(self):
        plain = run("series_synth", data=LONG_RUN)
        self.assertEqual(plain.returncode, 0)
        for args in ([], ["--csv", "-"]):
            blocking = run("series_synth", args, data=LONG_RUN)
            self.assertEqual((blocking.returncode, blocking.stderr), (0, b""))
            with self.subTest(args=args):
                read_end, write_end = os.pipe()
                capacity = pipe_capacity(read_end)
                os.set_blocking(write_end, False)  # the file description the program shares
                p = self.start(args, write_end)
                os.close(write_end)
                p.stdin.write(LONG_RUN)
                p.stdin.close()
                got = b""
                # Each time the program waits for room in the pipe, the pipe is emptied.
                for _ in range(3):
                    process_state.wait_until(lambda: process_state.waiting_to_write(p.pid),
                                             "the program waits for room", RUN_TIMEOUT)
                    got += os.read(read_end, capacity)
                while chunk := os.read(read_end, 1 << 16):
                    got += chunk
                os.close(read_end)
                self.assertEqual(p.wait(timeout=RUN_TIMEOUT), 0)
                self.assertEqual(p.stderr.read(), b"")
                p.stderr.close()
                self.assertEqual(got, blocking.stdout)
                if args:  # the CSV behind the lines
                    self.assertTrue(got[len(plain.stdout):].startswith(b"series,x,y,"))
                    self.assertGreater(len(got) - len(plain.stdout), 4 * capacity)

    def test_a_pipe_closed_in_the_middle_of_the_csv(self):
        plain = run("series_synth", data=LONG_RUN)
        p = self.start(["--csv", "-"], subprocess.PIPE)
        p.stdin.write(LONG_RUN)
        p.stdin.close()
        got = b""
        while len(got) <= len(plain.stdout) + 100:
            chunk = p.stdout.read1(1 << 16)
            self.assertTrue(chunk)
            got += chunk
        p.stdout.close()
        self.assertEqual(p.wait(timeout=RUN_TIMEOUT), 128 + signal.SIGPIPE)
        self.assertEqual(p.stderr.read(), b"")
        p.stderr.close()
        self.assertTrue(got.startswith(plain.stdout))


if __name__ == "__main__":
    unittest.main()
