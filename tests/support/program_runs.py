"""The one runner of the programs for every Python test: where each program is, from the list
that CMake writes (CONSOLE_IO_PROGRAMS names it), runs through pipes and under a pseudo-terminal,
each bounded in time, and the line of a run-time error exit."""

import json
import os
import re
import subprocess
from typing import NamedTuple

# A clean environment: a test adds only what it means to set.
CLEAN_ENV = {"PATH": "/usr/bin:/bin"}
# A terminal's user has TERM set: a terminal the system does not know gets no escape sequences.
DEFAULT_ENV = {**CLEAN_ENV, "LANG": "C.UTF-8", "TERM": "xterm"}

# The message of the run-time error exit: code, segment and offset. The place differs from build
# to build, so a test compares it with another run rather than with a constant.
ERROR_LINE = re.compile(rb"Runtime error (\d{3}) at ([0-9A-F]{4}):([0-9A-F]{4})\.\r?\n")



def piped(screen):
    """What a pipe or a file receives of `screen` (bytes as a terminal is sent them): a line ends
    there with this system's line end, LF, where a terminal gets CR LF."""
    return screen.replace(b"\r\n", b"\n")


# The suite's own programs, as a user runs them.
SUITE = ("fft_demo", "pulse_harmonics", "sampled_spectrum", "series_synth", "series_synth_phase")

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


def source(*parts):
    """A file of the source tree."""
    return os.path.join(os.environ.get("CONSOLE_IO_SOURCE_DIR", ""), *parts)


class Run(NamedTuple):
    status: int
    stdout: bytes
    stderr: bytes


def run_piped(name, data=b"", env=None, stdin=None, timeout=30):
    """The program `name` with `data` (or the file `stdin`) as its standard input."""
    p = subprocess.run([program(name)], input=None if stdin is not None else data, stdin=stdin,
                       capture_output=True, timeout=timeout, env=env or DEFAULT_ENV)
    return Run(p.returncode, p.stdout, p.stderr)


def start_piped(name, env=None, **options):
    """The program `name` started with pipes on its standard input and output."""
    return subprocess.Popen([program(name)], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            env=env or DEFAULT_ENV, **options)


def pty(name, timeout=30, **options):
    """The program `name` under a pseudo-terminal of its own (see PtySession)."""
    from pty_session import PtySession  # it imports this module
    return PtySession(program(name), timeout=timeout, **options)
