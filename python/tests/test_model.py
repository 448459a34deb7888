"""The arithmetic, the rounding and the conversions against an exact model on fractions: each
real is the Fraction it stands for, and the model rounds exact results as the type's rules say."""
from fractions import Fraction

import numpy
import pytest

import console_io
from conftest import random_reals, reals_to_words, words_to_reals

SMALLEST = Fraction(1, 2**128)
LARGEST = (2 - Fraction(1, 2**39)) * 2**126


def value(word):
    """The Fraction of a real given as its 48-bit word."""
    e = word & 0xFF
    if e == 0:
        return Fraction(0)
    significand = Fraction((1 << 39) | ((word >> 8) & ((1 << 39) - 1)), 1 << 39)
    magnitude = significand * Fraction(2) ** (e - 129)
    return -magnitude if word >> 47 else magnitude


def leading_power(v):
    """The p with 2^p <= |v| < 2^(p+1), for v non-zero."""
    v = abs(v)
    p = v.numerator.bit_length() - v.denominator.bit_length()
    return p if Fraction(2) ** p <= v else p - 1


def round40(v):
    """v rounded to 40 significant bits, halves away from zero; the model's result or an error."""
    if v == 0:
        return Fraction(0)
    unit = Fraction(2) ** (leading_power(v) - 39)
    steps = abs(v) / unit
    whole = steps.numerator // steps.denominator
    if steps - whole >= Fraction(1, 2):
        whole += 1
    r = whole * unit
    if r > LARGEST:
        return 205
    if r < SMALLEST:
        return Fraction(0)
    return r if v > 0 else -r


def model_add(x, y):
    """Addition: the operand with the smaller exponent is cut to the 48-bit field of the other
    (40 bits and 8 below), more than 40 places apart it is dropped; then the exact sum is
    rounded. A sum whose normalisation leaves the range below is zero."""
    if y == 0:
        return x
    if x == 0:
        return y
    a, b = (x, y) if leading_power(x) <= leading_power(y) else (y, x)
    if leading_power(b) - leading_power(a) > 40:
        return b
    field = Fraction(2) ** (leading_power(b) - 47)
    steps = abs(a) / field
    a_cut = (steps.numerator // steps.denominator) * field * (1 if a > 0 else -1)
    s = a_cut + b
    if s == 0 or abs(s) < SMALLEST:
        return Fraction(0)
    return round40(s)


def model(op, x, y=None):
    if op == "add":
        return model_add(x, y)
    if op == "sub":
        return model_add(x, -y)
    if op == "mul":
        return round40(x * y)
    if op == "div":
        return 200 if y == 0 else round40(x / y)
    raise ValueError(op)


FUNCTIONS = {"add": console_io.add, "sub": console_io.subtract, "mul": console_io.multiply,
             "div": console_io.divide}


@pytest.mark.parametrize("op", ["add", "sub", "mul", "div"])
def test_arithmetic_against_fractions(op, rng):
    n = 4000
    x = random_reals(rng, n)
    y = random_reals(rng, n)
    if op in ("add", "sub"):
        # Exponents close together, so that sums carry and differences cancel deeply.
        wx, wy = reals_to_words(x), reals_to_words(y)
        close = rng.random(n) < 0.6
        ey = numpy.clip((wx & numpy.uint64(0xFF)).astype(int) + rng.integers(-2, 3, n), 1, 255)
        wy[close] = (wy[close] & ~numpy.uint64(0xFF)) | ey[close].astype(numpy.uint64)
        y = words_to_reals(wy)
    xs, ys = [value(int(w)) for w in reals_to_words(x)], [value(int(w)) for w in reals_to_words(y)]
    for i in range(n):
        expected = model(op, xs[i], ys[i])
        if isinstance(expected, int):
            with pytest.raises(console_io.RunTimeError) as caught:
                FUNCTIONS[op](x[i : i + 1], y[i : i + 1])
            assert caught.value.code == expected, (op, i)
        else:
            got = FUNCTIONS[op](x[i : i + 1], y[i : i + 1])
            assert value(int(reals_to_words(got)[0])) == expected, (op, i, xs[i], ys[i])


def test_round_and_int_part_against_fractions(rng):
    x = random_reals(rng, 20000, exponents=(120, 170))
    # The halves: k + 1/2 for integers k of all sizes, both signs.
    k = rng.integers(-(2**31), 2**31, 2000).astype(float)
    x[:2000] = console_io.from_float64(k + 0.5)
    words = reals_to_words(x)
    for i, w in enumerate(words):
        v = value(int(w))
        truncated = abs(v.numerator) // v.denominator * (1 if v >= 0 else -1)
        assert value(int(reals_to_words(console_io.int_part(x[i : i + 1]))[0])) == truncated
        nearest = int((abs(v) + Fraction(1, 2)) // 1) * (1 if v >= 0 else -1)
        if -(2**31) <= nearest < 2**31:
            assert console_io.round(x[i : i + 1])[0] == nearest, v
        else:
            with pytest.raises(console_io.RunTimeError) as caught:
                console_io.round(x[i : i + 1])
            assert caught.value.code == 207


def test_float64_conversions_against_fractions(rng):
    x = random_reals(rng, 20000)
    for r, d in zip(reals_to_words(x), console_io.to_float64(x)):
        assert Fraction(float(d)) == value(int(r))
    d = rng.standard_normal(20000) * numpy.exp2(rng.integers(-135, 135, 20000).astype(float))
    for f in d:
        expected = round40(Fraction(float(f)))
        if isinstance(expected, int):
            with pytest.raises(console_io.RunTimeError) as caught:
                console_io.from_float64([f])
            assert caught.value.code == expected
        else:
            got = console_io.from_float64([f])
            assert value(int(reals_to_words(got)[0])) == expected, f
