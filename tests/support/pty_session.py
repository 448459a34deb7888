"""A program run under a fresh pseudo-terminal, driven as a user at a keyboard drives it."""

import fcntl
import os
import select
import signal
import struct
import subprocess
import termios
import time

import process_state
from program_runs import DEFAULT_ENV, RUN_TIMEOUT


class PtySession:
    """A program whose standard input, output and error are a new pseudo-terminal of 80 by 25,
    which is also its controlling terminal, so that 0x03 typed there raises SIGINT (`stdin`,
    `stdout` and `stderr` put another file in the place of one of them). The
    terminal's settings are taken before the program starts, to compare with those it leaves.
    Every wait ends by `timeout` seconds at the latest."""

    def __init__(self, path, env=None, stdout=None, job_control=False, timeout=RUN_TIMEOUT,
                 args=(), size=(25, 80), stdin=None, stderr=None):
        self.timeout = timeout
        self.job_control = job_control
        self.master, self.slave = os.openpty()
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack("HHHH", *size, 0, 0))
        self.original = termios.tcgetattr(self.slave)  # before the program can change it

        slave = self.slave

        def controlling():
            os.setsid()
            fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
            # As a user's shell starts it: a background job of a script (ctest run with "&")
            # inherits SIGINT ignored, and the program rightly keeps an ignored SIGINT ignored.
            signal.signal(signal.SIGINT, signal.SIG_DFL)
            if job_control:
                in_own_job()

        def in_own_job():
            # As a job-control shell runs a command: the program in a process group of its own in
            # the foreground, under a parent in the same session, so that a stop signal stops it
            # (the group of a session leader is orphaned, and there the kernel drops it).
            child = os.fork()
            if child == 0:
                os.setpgid(0, 0)
                signal.signal(signal.SIGTTOU, signal.SIG_IGN)
                os.tcsetpgrp(0, os.getpid())
                signal.signal(signal.SIGTTOU, signal.SIG_DFL)
                return  # goes on to run the program
            os.closerange(3, 1024)  # lets Popen see the program started
            while True:
                _, status = os.waitpid(child, 0)
                if os.WIFEXITED(status):
                    os._exit(os.WEXITSTATUS(status))
                if os.WIFSIGNALED(status):
                    os._exit(128 + os.WTERMSIG(status))

        self.process = subprocess.Popen(
            [path, *args], stdin=self.slave if stdin is None else stdin,
            stdout=self.slave if stdout is None else stdout,
            stderr=self.slave if stderr is None else stderr, env=env or DEFAULT_ENV,
            preexec_fn=controlling, close_fds=True)
        self.output = b""

    def program_pid(self):
        """The program's own process (under job control, the child of the session leader)."""
        if not self.job_control:
            return self.process.pid
        path = f"/proc/{self.process.pid}/task/{self.process.pid}/children"
        children = []

        def started():
            with open(path) as f:
                children[:] = f.read().split()
            return bool(children)

        process_state.wait_until(started, "the program has started", self.timeout)
        return int(children[0])

    def _read_some(self, timeout):
        ready, _, _ = select.select([self.master], [], [], timeout)
        if not ready:
            return False
        try:
            chunk = os.read(self.master, 65536)
        except OSError:  # EIO: the slave side is closed everywhere
            return False
        self.output += chunk
        return bool(chunk)

    def screen(self):
        # The terminal's ONLCR turns each CR LF written into CR CR LF.
        return self.output.replace(b"\r\r\n", b"\r\n")

    def _screen_end(self):
        return f"screen ends {self.screen()[-300:]!r}"

    def _read_until(self, shown, what, timeout):
        deadline = time.monotonic() + (self.timeout if timeout is None else timeout)
        while not shown():
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError(f"{what}; {self._screen_end()}")
            self._read_some(min(left, 0.2))

    def expect(self, text, timeout=None):
        self._read_until(lambda: text in self.screen(), f"{text!r} not shown", timeout)

    def expect_count(self, text, count, timeout=None):
        self._read_until(lambda: self.screen().count(text) >= count,
                         f"{text!r} not shown {count} times", timeout)

    def send(self, data):
        os.write(self.master, data)

    def send_and_wait(self, data):
        """Sends keys and waits until the program has read them all and waits for more without a
        time limit: a lone Esc has waited in vain for the rest of a sequence by then."""
        pid = self.program_pid()
        reads = process_state.read_calls(pid)
        self.send(data)
        process_state.wait_until(
            lambda: process_state.read_calls(pid) > reads
            and process_state.unread_bytes(self.slave) == 0
            and process_state.waiting_for_keys(pid),
            f"the program has read {data!r} and waits for keys", self.timeout)

    def attributes(self):
        return termios.tcgetattr(self.slave)

    def raw(self):
        return not (self.attributes()[3] & termios.ICANON)

    def wait_for_raw(self, timeout=None):
        process_state.wait_until(self.raw, "the program has put the terminal into raw mode",
                                 self.timeout if timeout is None else timeout)

    def finish(self, timeout=None):
        """Waits for the end; reads what is left on the screen. Gives the exit status."""
        deadline = time.monotonic() + (self.timeout if timeout is None else timeout)
        while self.process.poll() is None:
            if time.monotonic() > deadline:
                state = self.signal_state()
                self.process.kill()
                self.process.wait()
                raise AssertionError(f"did not end ({state}); {self._screen_end()}")
            self._read_some(0.05)
        while self._read_some(0.1):
            pass
        return self.process.returncode

    def signal_state(self):
        """The program's blocked and ignored signals, to tell a lost interrupt from an ignored
        one."""
        try:
            with open(f"/proc/{self.process.pid}/status") as f:
                return " ".join(line.strip() for line in f if line.startswith(("SigBlk", "SigIgn")))
        except OSError:
            return "no status"

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        os.close(self.master)
        os.close(self.slave)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
