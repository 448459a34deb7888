"""Running the console's test programs: through pipes, and under a fresh pseudo-terminal."""

import os
import re
import signal

import program_runs
from program_runs import CLEAN_ENV, DEFAULT_ENV, program

RUN_TIMEOUT = 20  # seconds; no run may hang the test suite

# The message as the last line of the output.
ERROR_LINE = re.compile(program_runs.ERROR_LINE.pattern + rb"$")


def env_with(**extra):
    env = dict(CLEAN_ENV)
    env.update(extra)
    return env


def run_piped(name, data=b"", env=None, stdin=None):
    """Runs a program with `data` as its standard input; gives (status, stdout, stderr)."""
    return program_runs.run_piped(name, data, env or DEFAULT_ENV, stdin, RUN_TIMEOUT)


def utf8(text):
    return text.encode("utf-8")


def pty_session(name, **options):
    """The test program `name` under a pseudo-terminal of its own (see PtySession)."""
    return program_runs.pty(name, timeout=RUN_TIMEOUT, **options)


def failing_line(source_name):
    """The line of the statement marked "failing statement" in a test program's source."""
    with open(program_runs.source("tests", "programs", source_name), encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if "// failing statement" in line:
                return number
    raise AssertionError(f"no failing statement marked in {source_name}")


SIGNALS = {"SIGTERM": signal.SIGTERM, "SIGHUP": signal.SIGHUP, "SIGQUIT": signal.SIGQUIT}
