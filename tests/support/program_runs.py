"""Running a program through pipes, bounded in time, and the line of a run-time error exit."""

import re
import subprocess
from typing import NamedTuple

# A clean environment: a test adds only what it means to set.
CLEAN_ENV = {"PATH": "/usr/bin:/bin"}
DEFAULT_ENV = {**CLEAN_ENV, "LANG": "C.UTF-8"}

# The message of the run-time error exit: code, segment and offset. The place differs from build
# to build, so a test compares it with another run rather than with a constant.
ERROR_LINE = re.compile(rb"Runtime error (\d{3}) at ([0-9A-F]{4}):([0-9A-F]{4})\.\r\n")


class Run(NamedTuple):
    status: int
    stdout: bytes
    stderr: bytes


def run_piped(path, data=b"", env=None, stdin=None, timeout=30):
    """The program at `path` with `data` (or the file `stdin`) as its standard input."""
    p = subprocess.run([path], input=None if stdin is not None else data, stdin=stdin,
                       capture_output=True, timeout=timeout, env=env or DEFAULT_ENV)
    return Run(p.returncode, p.stdout, p.stderr)
