"""real48, the six-byte binary floating type, for NumPy, exact to the bit.

An array of reals is a NumPy array of dtype V6 (console_io.dtype): each element holds the six
bytes of one value as the type lays them out, so that a file of six-byte reals reads as such an
array as it stands, and NumPy, which has no arithmetic for V6, refuses ``a + b`` rather than
compute on the bytes. The functions of this module compute element-wise, each element one
rounded operation of the type; a scalar is a ``real48``. A failing element raises
``RunTimeError``, whose ``code`` is the error number and ``index`` the place of the first
element that failed.
"""
import os

import numpy

from ._core import (
    RunTimeError,
    absolute,
    add,
    arctan,
    cos,
    divide,
    dtype,
    equal,
    from_float64,
    greater,
    greater_equal,
    half_pi,
    int_part,
    less,
    less_equal,
    multiply,
    negative,
    not_equal,
    parse_real,
    pi,
    real48,
    round,
    sin,
    sqrt,
    subtract,
    threads,
    to_float64,
    two_pi,
    write_real,
)
from ._programs import (
    Point,
    RunRecord,
    Series,
    fft_demo,
    pulse_harmonics,
    sampled_spectrum,
    series_synth,
    series_synth_phase,
)

__all__ = [
    "Point", "RunRecord", "RunTimeError", "Series", "absolute", "add", "arctan", "array", "cos",
    "divide", "dtype", "equal", "fft_demo", "from_bytes", "from_float64", "fromfile", "greater",
    "greater_equal", "half_pi", "int_part", "less", "less_equal", "multiply", "negative",
    "not_equal", "parse_real", "pi", "pulse_harmonics", "real48", "round", "sampled_spectrum",
    "series_synth", "series_synth_phase", "sin", "sqrt", "subtract", "threads", "to_bytes",
    "to_float64", "tofile", "two_pi", "write_real",
]


def _reals(r):
    r = numpy.asarray(r)
    if r.dtype != dtype:
        raise TypeError(f"expected an array of dtype V6, not {r.dtype}")
    return r


def from_bytes(b):
    """The reals of a bytes-like object of 6n bytes, as an array over its memory (no copy)."""
    if len(memoryview(b).cast("B")) % 6 != 0:
        raise ValueError("six-byte reals need a multiple of six bytes")
    return numpy.frombuffer(b, dtype=dtype)


def to_bytes(r):
    """The six bytes of each real, in C order."""
    return _reals(r).tobytes()


def array(values):
    """An array of reals from a sequence of real48 values or 32-bit integers."""
    raw = b"".join(bytes(real48(v) if isinstance(v, int) else v) for v in values)
    return from_bytes(bytearray(raw))


def fromfile(path):
    """The reals of a file of six-byte reals, as numpy.fromfile(path, dtype="V6") reads it."""
    size = os.path.getsize(path)
    if size % 6 != 0:
        raise ValueError(f"{path}: {size} bytes is not a whole number of six-byte reals")
    return numpy.fromfile(path, dtype=dtype)


def tofile(r, path):
    """Writes the reals to a file, six bytes each in C order, as ndarray.tofile does."""
    _reals(r).tofile(path)
