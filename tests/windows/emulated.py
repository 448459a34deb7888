"""Running the Windows programs of a build: through the emulator of a cross build, or as they are
on Windows itself.

CONSOLE_TEST_EMULATOR is a command prefix (a cross build's CMAKE_CROSSCOMPILING_EMULATOR, here
the build's wine-run; empty on Windows). The programs' paths come from the environment as for
the Linux tests: FFT_DEMO, ..., SERIES_SYNTH_PHASE, and CONSOLE_TEST_PROGRAMS for the folder of
the console's test programs. Every run is bounded in time.

A Windows program reads and writes code page 866 on a pipe or a file, the programs' own code
page, so texts are compared in CP866 here, where the Linux tests compare UTF-8.
"""

import os
import re
import shlex
import signal
import subprocess
import sys
import types
import unittest
from typing import NamedTuple

# The transcripts and the hostile table are taken from the Linux tests' modules, which import the
# pseudo-terminal session at their top. On Windows itself there is none (no termios): a
# stand-in lets those modules load, and the tests here never use it.
try:
    import termios  # noqa: F401
except ImportError:
    stand_in = types.ModuleType("pty_session")
    stand_in.PtySession = None
    sys.modules.setdefault("pty_session", stand_in)

EMULATOR = shlex.split(os.environ.get("CONSOLE_TEST_EMULATOR", ""))
RUN_TIMEOUT = 60  # seconds; wine starts a program in some 30 ms, but a loaded machine is slower
ENCODING = "cp866"

PROGRAMS = {
    "fft_demo": "FFT_DEMO",
    "pulse_harmonics": "PULSE_HARMONICS",
    "sampled_spectrum": "SAMPLED_SPECTRUM",
    "series_synth": "SERIES_SYNTH",
    "series_synth_phase": "SERIES_SYNTH_PHASE",
}

# The message of the run-time error exit: code, segment and offset.
ERROR_LINE = re.compile(rb"Runtime error (\d{3}) at ([0-9A-F]{4}):([0-9A-F]{4})\.\r\n")


class Run(NamedTuple):
    status: int
    stdout: bytes
    stderr: bytes


def program(name):
    """One of the five programs, or a test program of tests/programs, by its name."""
    if name in PROGRAMS:
        path = os.environ.get(PROGRAMS[name])
        if not path:
            raise unittest.SkipTest(f"{PROGRAMS[name]} names no program; run through ctest")
        return path
    folder = os.environ.get("CONSOLE_TEST_PROGRAMS")
    if not folder:
        raise unittest.SkipTest("CONSOLE_TEST_PROGRAMS is not set; run through ctest")
    return os.path.join(folder, name + ".exe")


def command(name):
    return [*EMULATOR, program(name)]


def status_of(returncode):
    # wine passes a Windows exit code on whole; the process status is its low eight bits.
    return returncode & 0xFF if returncode >= 0 else returncode


def run_piped(name, data=b"", stdin=None, timeout=RUN_TIMEOUT):
    """The program `name` with `data` (or the file `stdin`) as its standard input."""
    p = subprocess.run(command(name), input=None if stdin is not None else data, stdin=stdin,
                       capture_output=True, timeout=timeout)
    return Run(status_of(p.returncode), p.stdout, p.stderr)


def cp866(text):
    return text.encode(ENCODING)


# The interrupt key sent from outside: the SIGINT that wine turns into Ctrl-C, or on Windows
# itself Ctrl-Break, which a program started in a process group of its own receives (Ctrl-C is
# off in such a group).
if os.name == "nt":
    INTERRUPT = signal.CTRL_BREAK_EVENT
    OWN_GROUP = {"creationflags": subprocess.CREATE_NEW_PROCESS_GROUP}
else:
    INTERRUPT = signal.SIGINT
    OWN_GROUP = {}
