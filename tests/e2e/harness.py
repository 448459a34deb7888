"""Running the console's test programs, from the one runner: through pipes on the host, and under
a fresh pseudo-terminal."""

import re
import signal

import program_runs
from program_runs import CLEAN_ENV, DEFAULT_ENV, RUN_TIMEOUT, program  # noqa: F401

# The message as the last line of the output.
ERROR_LINE = re.compile(program_runs.ERROR_LINE.pattern + rb"$")


def env_with(**extra):
    env = dict(CLEAN_ENV)
    env.update(extra)
    return env


def run_piped(name, data=b"", env=None, stdin=None):
    """Runs a program with `data` as its standard input; gives (status, stdout, stderr)."""
    return program_runs.run_piped(name, data, env or DEFAULT_ENV, stdin)


def utf8(text):
    return text.encode("utf-8")


def pty_session(name, **options):
    """The test program `name` under a pseudo-terminal of its own (see PtySession)."""
    return program_runs.pty(name, **options)


SIGNALS = {"SIGTERM": signal.SIGTERM, "SIGHUP": signal.SIGHUP, "SIGQUIT": signal.SIGQUIT}
