"""What the shell tests share: the five programs and the console's test programs, bounded runs,
and the answers of a whole dialogue."""

import os
import subprocess

from program_runs import DEFAULT_ENV as ENV
from pty_session import PtySession

RUN_TIMEOUT = 30  # seconds; generous for sanitizer builds

PROGRAMS = {
    "fft_demo": "FFT_DEMO",
    "pulse_harmonics": "PULSE_HARMONICS",
    "sampled_spectrum": "SAMPLED_SPECTRUM",
    "series_synth": "SERIES_SYNTH",
    "series_synth_phase": "SERIES_SYNTH_PHASE",
}

# One harmonic, three instants, and the final Enter: every prompt of a dialogue is met once.
_DIALOGUE = b"1\n0\n1\n0\n1\n0.5\n0\n1\n\n"
ANSWERS = {name: _DIALOGUE if name.startswith("series_synth") else b"\n" for name in PROGRAMS}


def program(name):
    if name in PROGRAMS:
        path = os.environ.get(PROGRAMS[name])
        if not path:
            raise RuntimeError(f"{PROGRAMS[name]} names no program; run the tests through ctest")
        return path
    return os.path.join(os.environ["CONSOLE_TEST_PROGRAMS"], name)


def run(name, args=(), data=b"", env=None, **options):
    """The program with `args` and `data` on a pipe: a CompletedProcess with stdout and stderr."""
    if "stdout" not in options:
        options["stdout"] = subprocess.PIPE
    return subprocess.run([program(name), *args], input=data, stderr=subprocess.PIPE,
                          env=env or ENV, timeout=RUN_TIMEOUT, **options)


def pty(name, **options):
    """The program `name` under a pseudo-terminal of its own (see PtySession)."""
    return PtySession(program(name), timeout=RUN_TIMEOUT, **options)
