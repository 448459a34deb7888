"""The one runner of the programs for every Python test: which programs the suite has (the
source tree's programs.json), where a build put each of them (the list CMake writes, which
CONSOLE_IO_PROGRAMS names), the host they run on with its character set, runs through pipes and
under a pseudo-terminal, each bounded in time, and the line of a run-time error exit.

A host is what runs a program: the build's own system ("native"), or a Windows build under the
emulator of a cross build ("windows", CONSOLE_TEST_EMULATOR its command prefix, empty on
Windows itself). CONSOLE_TEST_HOST names it. A Windows program reads and writes code page 866 on
a pipe or a file, so its texts are compared in CP866 where a Linux run's are compared in UTF-8.
"""

import json
import os
import re
import shlex
import subprocess
from typing import NamedTuple

# A clean environment: a test adds only what it means to set.
CLEAN_ENV = {"PATH": "/usr/bin:/bin"}
# A terminal's user has TERM set: a terminal the system does not know gets no escape sequences.
DEFAULT_ENV = {**CLEAN_ENV, "LANG": "C.UTF-8", "TERM": "xterm"}

# Every run and every wait of a test ends by then: generous for sanitizer builds and for an
# emulator on a loaded machine, and no run may hang the suite.
RUN_TIMEOUT = 60  # seconds

# The message of the run-time error exit: code, segment and offset. The place differs from build
# to build, so a test compares it with another run rather than with a constant. A pipe may carry
# the line end as LF or as CR LF.
ERROR_LINE = re.compile(rb"Runtime error (\d{3}) at ([0-9A-F]{4}):([0-9A-F]{4})\.\r?\n")


def source(*parts):
    """A file of the source tree."""
    return os.path.join(os.environ.get("CONSOLE_IO_SOURCE_DIR", ""), *parts)


def _suite_listing():
    with open(source("programs.json"), encoding="utf-8") as f:
        return json.load(f)


_LISTING = _suite_listing()
# The suite's own programs, as a user runs them; the report programs end at a final wait, the
# synthesis programs ask for their series first.
SUITE = tuple(_LISTING["programs"])
REPORTS = tuple(n for n, p in _LISTING["programs"].items() if p["dialogue"] == "report")
SYNTHESIS = tuple(n for n, p in _LISTING["programs"].items() if p["dialogue"] == "synthesis")
TOOLS = tuple(_LISTING["tools"])

# The answers of a whole synthesis dialogue, prompt by prompt (N, A0, A1, B1, F, DT, T0, TM):
# one harmonic, three instants, so that every prompt is met once.
DIALOGUE = [b"1", b"0", b"1", b"0", b"1", b"0.5", b"0", b"1"]


def typed(answers, final_enter=True):
    """The answers as lines on a pipe, and the Enter of the final wait."""
    return b"".join(a + b"\n" for a in answers) + (b"\n" if final_enter else b"")


# What a whole run of each program reads: its dialogue, then Enter at the final wait.
ANSWERS = {name: typed(DIALOGUE if name in SYNTHESIS else []) for name in SUITE}


class Host(NamedTuple):
    name: str
    prefix: tuple  # the command that runs a program of the build
    encoding: str  # the character set of its texts on a pipe

    def command(self, name, args=()):
        return [*self.prefix, program(name), *args]

    def status(self, returncode):
        # wine passes a Windows exit code on whole; the process status is its low eight bits.
        if self.name == "windows" and returncode >= 0:
            return returncode & 0xFF
        return returncode

    def text(self, text):
        """A text as the host's programs read and write it."""
        return text.encode(self.encoding)

    def decode(self, data):
        return data.decode(self.encoding)


def _host():
    name = os.environ.get("CONSOLE_TEST_HOST", "native")
    if name == "windows":
        return Host(name, tuple(shlex.split(os.environ.get("CONSOLE_TEST_EMULATOR", ""))), "cp866")
    if name != "native":
        raise RuntimeError(f"CONSOLE_TEST_HOST names no host the tests know: {name}")
    return Host(name, (), "utf-8")


HOST = _host()
text = HOST.text

_programs = None


def programs():
    """Every program the tests may run, by name: the file CONSOLE_IO_PROGRAMS names."""
    global _programs
    if _programs is None:
        listing = os.environ.get("CONSOLE_IO_PROGRAMS")
        if not listing:
            raise RuntimeError("CONSOLE_IO_PROGRAMS names no list of programs; run through ctest")
        with open(listing, encoding="utf-8") as f:
            _programs = json.load(f)
    return _programs


def program(name):
    """The path of the program `name`."""
    try:
        return programs()[name]
    except KeyError:
        raise RuntimeError(f"{name} is not among the programs that CMake lists") from None


def lf(data):
    """Output with each line end as LF, whichever of LF and CR LF the pipe carried."""
    return data.replace(b"\r\n", b"\n")


def piped(screen):
    """What a pipe or a file receives of `screen` (bytes as a terminal is sent them): a line ends
    there with the host's line end, LF on Linux and CR LF on Windows, where a terminal gets CR LF."""
    return screen if HOST.name == "windows" else screen.replace(b"\r\n", b"\n")


class Run(NamedTuple):
    status: int
    stdout: bytes
    stderr: bytes


def run_piped(name, data=b"", env=None, stdin=None, timeout=RUN_TIMEOUT, args=(), **options):
    """The program `name` on the host with `data` (or the file `stdin`) as its standard input."""
    p = subprocess.run(HOST.command(name, args), input=None if stdin is not None else data,
                       stdin=stdin, capture_output=True, timeout=timeout,
                       env=env or DEFAULT_ENV, **options)
    return Run(HOST.status(p.returncode), p.stdout, p.stderr)


def start_piped(name, env=None, args=(), **options):
    """The program `name` started on the host with pipes on its standard input and output."""
    return subprocess.Popen(HOST.command(name, args), stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, env=env or DEFAULT_ENV, **options)


def pty(name, timeout=RUN_TIMEOUT, **options):
    """The program `name` under a pseudo-terminal of its own (see PtySession)."""
    from pty_session import PtySession  # it imports this module
    return PtySession(program(name), timeout=timeout, **options)


def failing_line(name):
    """The line of the statement marked "failing statement" in the test program `name`."""
    with open(source("tests", "programs", name + ".cpp"), encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if "// failing statement" in line:
                return number
    raise AssertionError(f"no failing statement marked in {name}.cpp")
