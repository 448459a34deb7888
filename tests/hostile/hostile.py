"""What the hostile tests share: the programs, bounded runs, and what every run must show."""

import os

import program_runs
from program_runs import DEFAULT_ENV as ENV
from program_runs import ERROR_LINE
from pty_session import PtySession

RUN_TIMEOUT = 30  # seconds; generous for sanitizer builds, and no run may hang the suite

PROGRAMS = {
    "fft_demo": "FFT_DEMO",
    "pulse_harmonics": "PULSE_HARMONICS",
    "sampled_spectrum": "SAMPLED_SPECTRUM",
    "series_synth": "SERIES_SYNTH",
    "series_synth_phase": "SERIES_SYNTH_PHASE",
}
REPORTS = ("fft_demo", "pulse_harmonics", "sampled_spectrum")


def program(name):
    path = os.environ.get(PROGRAMS[name])
    if not path:
        raise RuntimeError(f"{PROGRAMS[name]} names no program; run the tests through ctest")
    return path


def run_piped(name, data):
    """The program with `data` as a pipe on its standard input: (status, stdout, stderr)."""
    return program_runs.run_piped(program(name), data, ENV, timeout=RUN_TIMEOUT)


def screen_lines(out):
    """The lines as a terminal shows them: "\\b" steps back, a character overwrites."""
    lines = []
    for raw in out.decode("utf-8").split("\r\n"):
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
    return PtySession(program(name), timeout=RUN_TIMEOUT)
