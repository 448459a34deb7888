"""Running the Windows programs of a build: through the emulator of a cross build, or as they are
on Windows itself.

CONSOLE_TEST_EMULATOR is a command prefix (a cross build's CMAKE_CROSSCOMPILING_EMULATOR, here
the build's wine-run; empty on Windows). The programs' paths come from the list that CMake
writes, as for the Linux tests (program_runs). Every run is bounded in time.

A Windows program reads and writes code page 866 on a pipe or a file, the programs' own code
page, so texts are compared in CP866 here, where the Linux tests compare UTF-8.
"""

import os
import shlex
import signal
import subprocess
import unittest

# The list of the programs, the line of the run-time error exit and the result of a run are the
# Linux tests' own; their pseudo-terminal session (termios, not on Windows itself) is loaded only
# by a test that asks for one, which none here does.
import program_runs
from program_runs import ERROR_LINE, Run  # noqa: F401  (the tests take them from here)

EMULATOR = shlex.split(os.environ.get("CONSOLE_TEST_EMULATOR", ""))
RUN_TIMEOUT = 60  # seconds; wine starts a program in some 30 ms, but a loaded machine is slower
ENCODING = "cp866"

PROGRAMS = program_runs.SUITE


def program(name):
    """One of the five programs, or a test program of tests/programs, by its name."""
    if not os.environ.get("CONSOLE_IO_PROGRAMS"):
        raise unittest.SkipTest("CONSOLE_IO_PROGRAMS names no list of programs; run through ctest")
    return program_runs.program(name)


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
