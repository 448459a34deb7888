"""What the shell tests share, from the one runner: the programs, bounded runs, and the answers
of a whole dialogue."""

import subprocess

import program_runs
from program_runs import ANSWERS, RUN_TIMEOUT, program, pty  # noqa: F401
from program_runs import DEFAULT_ENV as ENV
from program_runs import SUITE as PROGRAMS  # noqa: F401


def run(name, args=(), data=b"", env=None, **options):
    """The program with `args` and `data` on a pipe: a CompletedProcess with stdout and stderr."""
    if "stdout" not in options:
        options["stdout"] = subprocess.PIPE
    return subprocess.run(program_runs.HOST.command(name, args), input=data,
                          stderr=subprocess.PIPE, env=env or ENV, timeout=RUN_TIMEOUT, **options)
