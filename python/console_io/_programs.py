"""The suite's programs as functions.

Each function runs the program itself (console_io/bin/, built and installed with the module), so
that its values are the program's own to the bit: the answers to its prompts go to its standard
input, one line each, written in a form its number syntax reads back to the very real48; its run
leaves the record of its values with --csv in a temporary file, and that record is what the
function gives back. The record holds every value as the shortest decimal that reads back to
it, so nothing here reads the digits of a printed line.
"""
import decimal
import os
import pathlib
import re
import subprocess
import tempfile
from typing import NamedTuple, Optional

import numpy

from ._core import RunTimeError, dtype, parse_real, real48

_PROGRAMS = pathlib.Path(__file__).resolve().with_name("bin")
# The last line of a run that ended with a run-time error: its number and its place.
_ERROR_LINE = re.compile(r"Runtime error (\d{3}) at [0-9A-F]{4}:[0-9A-F]{4}\.")
_CSV_HEADER = "series,x,y,x_shown,y_shown"
_INT32 = range(-(2**31), 2**31)
# The exit statuses of the run-time errors: malformed number, division by zero, overflow, invalid
# operation.
_RUN_TIME_ERRORS = (106, 200, 205, 207)


class Point(NamedTuple):
    """One value of a series: its x (None for a quantity that stands alone) and y, exact, and the
    digits of the line that showed them (empty for a value typed at a prompt)."""

    x: Optional[real48]
    y: real48
    x_shown: str
    y_shown: str


class Series:
    """The values of one quantity, in the order the program showed them: x and y as arrays of
    reals (dtype V6; x is None for a quantity that stands alone), and each as a Point."""

    def __init__(self, name, points):
        self.name = name
        self.points = tuple(points)
        stands_alone = all(p.x is None for p in self.points)
        self.x = None if stands_alone else _reals(p.x for p in self.points)
        self.y = _reals(p.y for p in self.points)
        self.x_shown = tuple(p.x_shown for p in self.points)
        self.y_shown = tuple(p.y_shown for p in self.points)

    def __len__(self):
        return len(self.points)

    def __getitem__(self, k):
        return self.points[k]

    def __iter__(self):
        return iter(self.points)

    def __repr__(self):
        return f"<Series {self.name}: {len(self.points)} values>"


class RunRecord:
    """The record of one run of a program: the lines of its screen (its prompts, the answers it
    echoed, its report) and its values, series by series (record["Y"], record.series)."""

    def __init__(self, program, lines, series):
        self.program = program
        self.lines = tuple(lines)
        self.series = series

    def __getitem__(self, name):
        return self.series[name]

    def __contains__(self, name):
        return name in self.series

    def value(self, name):
        """The one value of a quantity shown once (F, KG, FI), as a real48."""
        s = self.series[name]
        if len(s) != 1:
            raise ValueError(f"{name} has {len(s)} values, not one")
        return s[0].y

    def __repr__(self):
        return f"<RunRecord of {self.program}: {len(self.lines)} lines, series {list(self.series)}>"


def _reals(values):
    return numpy.frombuffer(bytearray(b"".join(bytes(v) for v in values)), dtype=dtype)


def exact_value(text):
    """The real48 of a decimal of the record. The record writes the shortest decimal that both
    parse_real and the nearest float read back to the value; where none does, the one parse_real
    reads back, or for a value that parse_real reads from no decimal at all the 17 digits of its
    float, which is exact. So: the float's real48 when the float is exactly a real48, else what
    parse_real reads."""
    f = float(text)
    nearest = real48.nearest(f)
    if float(nearest) == f:
        return nearest
    return parse_real(text)


def typed_text(value):
    """The shortest decimal that the programs' number syntax reads back to this real48: as a
    user writes it ("20", "0.125"), with an exponent only beyond 16 places ("1E+36")."""
    if value == 0:
        return "0"
    f = float(value)
    for digits in range(1, 18):
        rounded = decimal.Decimal(f"{f:.{digits - 1}e}")
        places = rounded.adjusted()
        text = format(rounded, "f") if -16 <= places < 16 else f"{rounded:E}"
        try:
            back = parse_real(text)
        except RunTimeError:
            continue
        if bytes(back) == bytes(value):
            return text
    raise ValueError(f"{value!r}: no decimal reads back to it, so it cannot be typed")


def _answer(value, what):
    """The line typed for an answer: a str as it stands (the program reads it, and a malformed
    one ends its run with error 106); a real48 (or an element of a V6 array), a 32-bit integer
    or a float (its nearest real48) as the shortest decimal that reads back to the real48."""
    if isinstance(value, str):
        if any(c < " " and c != "\t" for c in value):
            raise ValueError(f"{what}: an answer is one line, not {value!r}")
        return value
    try:
        return typed_text(_as_real(value, what))
    except ValueError as e:
        raise ValueError(f"{what}: {e}") from None


def _as_real(value, what):
    if isinstance(value, real48):
        return value
    if isinstance(value, numpy.void) and value.dtype == dtype:
        return real48.from_bytes(value)
    if isinstance(value, bool):
        raise TypeError(f"{what}: a number, not {value!r}")
    if isinstance(value, (int, numpy.integer)) and int(value) in _INT32:
        return real48(int(value))
    if isinstance(value, (int, float, numpy.integer, numpy.floating)):
        return real48.nearest(float(value))
    raise TypeError(f"{what}: a number, not {type(value).__name__}")


def _read_record(program, text):
    lines = text.splitlines()
    if not lines or lines[0] != _CSV_HEADER:
        raise RuntimeError(f"{program} left no record of its run")
    points = {}
    for line in lines[1:]:
        name, x, y, x_shown, y_shown = line.split(",")
        points.setdefault(name, []).append(
            Point(exact_value(x) if x else None, exact_value(y), x_shown, y_shown))
    return {name: Series(name, p) for name, p in points.items()}


def run_program(program, answers=()):
    """One run of the program with these answers on its standard input (each a line; then Enter
    for its final wait): its exit status, the lines of its screen and the text of its record (the
    CSV, empty when it left none)."""
    path = _PROGRAMS / program
    if not path.is_file():
        raise FileNotFoundError(f"{program} is not among the programs of this package ({path})")
    stdin = "".join(f"{a}\n" for a in answers) + "\n"
    env = {k: v for k, v in os.environ.items() if k not in ("LC_ALL", "LC_CTYPE")}
    env["LANG"] = "C.UTF-8"
    with tempfile.TemporaryDirectory(prefix="console_io-") as folder:
        csv = pathlib.Path(folder) / "record.csv"
        done = subprocess.run([str(path), "--csv", str(csv)], input=stdin.encode("utf-8"),
                              capture_output=True, env=env, check=False)
        record_text = csv.read_text(encoding="ascii") if csv.exists() else ""
    lines = done.stdout.decode("utf-8").replace("\r\n", "\n").split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    if done.returncode not in (0, *_RUN_TIME_ERRORS):
        raise RuntimeError(f"{program} ended with status {done.returncode}: "
                           f"{done.stderr.decode('utf-8', 'replace').strip()}")
    return done.returncode, lines, record_text


def run(program, answers=()):
    """The record of a run of the program with these answers. A run-time error raises
    RunTimeError, its code the error number, its lines the lines shown before it and its record
    the values recorded until then."""
    status, lines, record_text = run_program(program, answers)
    if status == 0:
        return RunRecord(program, lines, _read_record(program, record_text))
    error = _ERROR_LINE.fullmatch(lines[-1]) if lines else None
    if not error or int(error.group(1)) != status:
        raise RuntimeError(f"{program} ended with status {status} but no line of its error")
    failure = RunTimeError(f"{program}: {lines[-1]}")
    failure.code = status
    failure.index = None
    failure.lines = tuple(lines[:-1])
    failure.record = RunRecord(program, lines[:-1], _read_record(program, record_text))
    raise failure


def fft_demo():
    """The forward and inverse fast Fourier transforms of a rectangular pulse of 8 unit
    samples among 32: the first six lines of the spectrum (X, Y, MG, QD at K) and the first ten
    samples given back (X_inverse, Y_inverse)."""
    return run("fft_demo")


def pulse_harmonics():
    """The constant term and harmonics 1 to 5 of a periodic train of rectangular pulses (a
    period of 32 samples, samples 0 to 7 equal to 1): amplitudes, spectral densities, phase
    shifts, the harmonic coefficient and the signal restored."""
    return run("pulse_harmonics")


def sampled_spectrum():
    """The spectrum of a pulse of eight unit samples at 250000 Hz with the samples taken as a
    lattice, as steps and as a piecewise linear signal, and its phase angle."""
    return run("sampled_spectrum")


def _synthesis(program, a0, a, b, f, dt, t0, tm, n, names):
    a, b = list(a), list(b)
    if len(a) != len(b):
        raise ValueError(f"{len(a)} values of {names[0]} but {len(b)} of {names[1]}")
    if n is None:
        n = len(a)
    if isinstance(n, bool) or not isinstance(n, (int, numpy.integer)) or int(n) not in _INT32:
        raise ValueError(f"the number of harmonics is a 32-bit integer, not {n!r}")
    # The program keeps the low 16 bits of what is typed, and asks for no harmonic below 1.
    asked = max((int(n) + 2**15) % 2**16 - 2**15, 0)
    if len(a) != asked:
        raise ValueError(f"N = {n} asks for {asked} harmonics, {len(a)} are given")
    answers = [str(int(n)), _answer(a0, "A0")]
    for k, (ak, bk) in enumerate(zip(a, b), 1):
        answers += [_answer(ak, f"{names[0]}{k}"), _answer(bk, f"{names[1]}{k}")]
    answers += [_answer(v, what) for v, what in ((f, "F"), (dt, "DT"), (t0, "T0"), (tm, "TM"))]
    return run(program, answers)


def series_synth(a0, a, b, f, dt, t0, tm, *, n=None):
    """Y(T) = A0/2 + sum of A(K)*cos(2*pi*K*F*T) + B(K)*sin(2*pi*K*F*T) at T = T0, T0+DT, ...
    up to the first T not below TM. a and b hold A(1..N) and B(1..N); n, when given, is the
    number of harmonics as typed (the program keeps its low 16 bits; below 1 it asks for none).
    Each value is a real48, an element of a V6 array, a 32-bit integer, a float (its nearest
    real48) or a str typed as it stands; a real48 that no decimal reads back to cannot be typed
    (ValueError)."""
    return _synthesis("series_synth", a0, a, b, f, dt, t0, tm, n, ("A", "B"))


def series_synth_phase(a0, a, q, f, dt, t0, tm, *, n=None):
    """Y(T) = A0/2 + sum of A(K)*cos(2*pi*K*F*T + Q(K)) at T = T0, T0+DT, ... up to the first T
    not below TM. a and q hold the amplitudes A(1..N) and the phases Q(1..N) in radians; n as for
    series_synth."""
    return _synthesis("series_synth_phase", a0, a, q, f, dt, t0, tm, n, ("A", "Q"))
