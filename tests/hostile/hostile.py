"""What the hostile tests share, from the one runner: the programs on the host, bounded runs,
and the screen a run leaves."""

from program_runs import DEFAULT_ENV as ENV  # noqa: F401  (the tests take them from here)
from program_runs import ERROR_LINE, REPORTS, RUN_TIMEOUT, SYNTHESIS, program, pty  # noqa: F401
from program_runs import SUITE as PROGRAMS  # noqa: F401
from program_runs import run_piped as _run_piped
from screen import screen_lines  # noqa: F401


def run_piped(name, data):
    """The program with `data` as a pipe on its standard input: (status, stdout, stderr)."""
    return _run_piped(name, data)
