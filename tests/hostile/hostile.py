"""What the hostile tests share: the programs, bounded runs, and what every run must show."""

import program_runs
from program_runs import DEFAULT_ENV as ENV
from program_runs import ERROR_LINE, program

RUN_TIMEOUT = 30  # seconds; generous for sanitizer builds, and no run may hang the suite

PROGRAMS = program_runs.SUITE
REPORTS = ("fft_demo", "pulse_harmonics", "sampled_spectrum")


def run_piped(name, data):
    """The program with `data` as a pipe on its standard input: (status, stdout, stderr)."""
    return program_runs.run_piped(name, data, ENV, timeout=RUN_TIMEOUT)


def screen_lines(out):
    """The lines as a terminal shows them: "\\b" steps back, a character overwrites. A line ends
    with CR LF on a terminal, with LF in a pipe."""
    lines = []
    for raw in out.decode("utf-8").replace("\r\n", "\n").split("\n"):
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


def pty(name):
    """The program `name` under a pseudo-terminal of its own (see PtySession)."""
    return program_runs.pty(name, timeout=RUN_TIMEOUT)
