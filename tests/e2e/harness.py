"""Running the console's test programs: through pipes, and under a fresh pseudo-terminal."""

import fcntl
import os
import re
import select
import signal
import struct
import subprocess
import termios
import time

PROGRAMS = os.environ.get("CONSOLE_TEST_PROGRAMS", "")
SOURCES = os.environ.get("CONSOLE_TEST_SOURCES", "")
RUN_TIMEOUT = 20  # seconds; no run may hang the test suite

# A clean environment: only what a test row adds.
BASE_ENV = {"PATH": "/usr/bin:/bin"}

ERROR_LINE = re.compile(rb"Runtime error (\d{3}) at ([0-9A-F]{4}):([0-9A-F]{4})\.\r\n$")


def program(name):
    return os.path.join(PROGRAMS, name)


def env_with(**extra):
    env = dict(BASE_ENV)
    env.update(extra)
    return env


def run_piped(name, data=b"", env=None, stdin=None):
    """Runs a program with `data` as its standard input; gives (status, stdout, stderr)."""
    p = subprocess.run([program(name)], input=None if stdin is not None else data,
                       stdin=stdin, capture_output=True, timeout=RUN_TIMEOUT,
                       env=env or env_with(LANG="C.UTF-8"))
    return p.returncode, p.stdout, p.stderr


def utf8(text):
    return text.encode("utf-8")


class PtySession:
    """A program whose standard input, output and error are a new pseudo-terminal, which is also
    its controlling terminal, so that 0x03 typed there raises SIGINT."""

    def __init__(self, name, env=None, stdout=None, job_control=False):
        self.master, self.slave = os.openpty()
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        self.original = termios.tcgetattr(self.slave)  # before the program can change it

        def controlling():
            os.setsid()
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)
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
            [program(name)], stdin=self.slave,
            stdout=self.slave if stdout is None else stdout, stderr=self.slave,
            env=env or env_with(LANG="C.UTF-8"), preexec_fn=controlling, close_fds=True)
        self.output = b""

    def program_pid(self):
        """The program's own process (under job control, the child of the session leader)."""
        path = f"/proc/{self.process.pid}/task/{self.process.pid}/children"
        deadline = time.monotonic() + RUN_TIMEOUT
        while time.monotonic() < deadline:
            with open(path) as f:
                children = f.read().split()
            if children:
                return int(children[0])
            time.sleep(0.01)
        return self.process.pid

    def _read_some(self, timeout):
        ready, _, _ = select.select([self.master], [], [], timeout)
        if not ready:
            return False
        try:
            chunk = os.read(self.master, 4096)
        except OSError:  # EIO: the slave side is closed everywhere
            return False
        self.output += chunk
        return bool(chunk)

    def screen(self):
        # The terminal's ONLCR turns each CR LF written into CR CR LF.
        return self.output.replace(b"\r\r\n", b"\r\n")

    def expect(self, text, timeout=RUN_TIMEOUT):
        deadline = time.monotonic() + timeout
        while text not in self.screen():
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError(f"{text!r} not shown; screen so far: {self.screen()!r}")
            self._read_some(min(left, 0.5))

    def send(self, data):
        os.write(self.master, data)

    def attributes(self):
        return termios.tcgetattr(self.slave)

    def raw(self):
        return not (self.attributes()[3] & termios.ICANON)

    def wait_for_raw(self, timeout=RUN_TIMEOUT):
        deadline = time.monotonic() + timeout
        while not self.raw():
            if time.monotonic() > deadline:
                raise AssertionError("the program did not put the terminal into raw mode")
            time.sleep(0.01)

    def finish(self, timeout=RUN_TIMEOUT):
        """Waits for the end; reads what is left on the screen. Gives the exit status."""
        deadline = time.monotonic() + timeout
        while self.process.poll() is None:
            if time.monotonic() > deadline:
                self.process.kill()
                self.process.wait()
                raise AssertionError(f"program did not end; screen: {self.screen()!r}")
            self._read_some(0.05)
        while self._read_some(0.1):
            pass
        return self.process.returncode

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


def failing_line(source_name):
    """The line of the statement marked "failing statement" in a test program's source."""
    with open(os.path.join(SOURCES, source_name), encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if "// failing statement" in line:
                return number
    raise AssertionError(f"no failing statement marked in {source_name}")


SIGNALS = {"SIGTERM": signal.SIGTERM, "SIGHUP": signal.SIGHUP, "SIGQUIT": signal.SIGQUIT}
