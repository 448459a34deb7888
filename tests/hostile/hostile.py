"""What the hostile tests share: the programs, bounded runs, and what every run must show."""

import os
import re
import signal
import subprocess

RUN_TIMEOUT = 30  # seconds; generous for sanitizer builds, and no run may hang the suite

PROGRAMS = {
    "fft_demo": "FFT_DEMO",
    "pulse_harmonics": "PULSE_HARMONICS",
    "sampled_spectrum": "SAMPLED_SPECTRUM",
    "series_synth": "SERIES_SYNTH",
    "series_synth_phase": "SERIES_SYNTH_PHASE",
}
REPORTS = ("fft_demo", "pulse_harmonics", "sampled_spectrum")
ENV = {"PATH": "/usr/bin:/bin", "LANG": "C.UTF-8"}

# The message of the run-time error exit; the place differs from build to build.
ERROR_LINE = re.compile(rb"Runtime error (\d{3}) at [0-9A-F]{4}:[0-9A-F]{4}\.\r\n")


def program(name):
    path = os.environ.get(PROGRAMS[name])
    if not path:
        raise RuntimeError(f"{PROGRAMS[name]} names no program; run the tests through ctest")
    return path


def run_piped(name, data):
    """The program with `data` as a pipe on its standard input: (status, stdout, stderr)."""
    p = subprocess.run([program(name)], input=data, capture_output=True, timeout=RUN_TIMEOUT,
                       env=ENV)
    return p.returncode, p.stdout, p.stderr


def screen_lines(out):
    """The lines as a terminal shows them: "\\b" steps back, a character overwrites."""
    lines = []
    for raw in out.decode("utf-8").split("\r\n"):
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


class Pty:
    """A program on a new pseudo-terminal, which is also its controlling terminal (so that the
    interrupt key typed there raises SIGINT). The terminal's settings are taken before the
    program starts, to compare with those it leaves."""

    def __init__(self, name):
        import fcntl
        import struct
        import termios
        self.master, self.slave = os.openpty()
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        self.original = termios.tcgetattr(self.slave)

        def controlling():
            os.setsid()
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)
            # As a user's shell starts it: a background job of a script (ctest run with "&")
            # inherits SIGINT ignored, and the program rightly keeps an ignored SIGINT ignored.
            signal.signal(signal.SIGINT, signal.SIG_DFL)

        self.process = subprocess.Popen([program(name)], stdin=self.slave, stdout=self.slave,
                                        stderr=self.slave, env=ENV, preexec_fn=controlling)
        self.output = b""

    def attributes(self):
        import termios
        return termios.tcgetattr(self.slave)

    def read_some(self, timeout):
        import select
        ready, _, _ = select.select([self.master], [], [], timeout)
        if not ready:
            return False
        try:
            chunk = os.read(self.master, 65536)
        except OSError:  # EIO once the program has closed the terminal
            return False
        self.output += chunk
        return bool(chunk)

    def screen(self):
        return self.output.replace(b"\r\r\n", b"\r\n")  # ONLCR adds a CR to each CR LF

    def expect(self, text, timeout=RUN_TIMEOUT):
        import time
        deadline = time.monotonic() + timeout
        while text not in self.screen():
            if time.monotonic() > deadline:
                raise AssertionError(f"{text!r} not shown; screen ends {self.screen()[-300:]!r}")
            self.read_some(0.2)

    def expect_count(self, text, count, timeout=RUN_TIMEOUT):
        import time
        deadline = time.monotonic() + timeout
        while self.screen().count(text) < count:
            if time.monotonic() > deadline:
                raise AssertionError(f"{text!r} not shown {count} times; screen ends "
                                     f"{self.screen()[-300:]!r}")
            self.read_some(0.2)

    def send(self, data):
        os.write(self.master, data)

    def finish(self, timeout=RUN_TIMEOUT):
        import time
        deadline = time.monotonic() + timeout
        while self.process.poll() is None:
            if time.monotonic() > deadline:
                raise AssertionError(f"did not end ({self.signal_state()}); "
                                     f"screen ends {self.screen()[-300:]!r}")
            self.read_some(0.05)
        while self.read_some(0.1):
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

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        os.close(self.master)
        os.close(self.slave)
