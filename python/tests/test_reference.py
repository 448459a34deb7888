"""Every element-wise function against the C++ loop of the same operation (real48_elementwise),
on random operands, the bytes of the results compared; and the first failing element against the
first error the loop met."""
import numpy
import pytest

import console_io
from conftest import interleave, random_reals, reals_to_words, records, words_to_reals

CHEAP = 300_007   # several chunks of the cheap operations, not a multiple of the count
COSTLY = 20_011   # several chunks of the functions and the text forms


def near(rng, x):
    """Operands whose exponents lie within three of x's, so that sums cancel and carry."""
    words = reals_to_words(x)
    e = (words & numpy.uint64(0xFF)).astype(numpy.int64)
    e = numpy.clip(e + rng.integers(-3, 4, x.size), 1, 255).astype(numpy.uint64)
    other = reals_to_words(random_reals(rng, x.size))
    close = rng.random(x.size) < 0.5
    other[close] = (other[close] & ~numpy.uint64(0xFF)) | e[close]
    return words_to_reals(other)


def expect(result_of, operands, values, errors):
    """result_of(*operands) gives `values` where no element fails, and raises the first error."""
    failing = numpy.flatnonzero(errors)
    if failing.size:
        with pytest.raises(console_io.RunTimeError) as caught:
            result_of(*operands)
        assert caught.value.code == errors[failing[0]]
        assert caught.value.index == (failing[0],)
    keep = errors == 0
    got = result_of(*(o[keep] for o in operands))
    assert numpy.ascontiguousarray(got).view(numpy.uint8).tobytes() == values[keep].tobytes()


@pytest.mark.parametrize("op,function", [
    ("add", console_io.add), ("sub", console_io.subtract),
    ("mul", console_io.multiply), ("div", console_io.divide)])
def test_arithmetic(op, function, reference, threads, rng):
    x = random_reals(rng, CHEAP)
    y = near(rng, x) if op in ("add", "sub") else random_reals(rng, CHEAP)
    values, errors = records(reference(op, interleave(x, y)), 6)
    expect(function, (x, y), values, errors)


def test_comparisons(reference, threads, rng):
    x = random_reals(rng, CHEAP)
    y = near(rng, x)
    y[::5] = x[::5]  # equal values, and equal zeros with other stray bytes
    order = numpy.frombuffer(reference("cmp", interleave(x, y)), dtype=numpy.int8)
    for function, truth in [(console_io.less, order < 0), (console_io.less_equal, order <= 0),
                            (console_io.equal, order == 0), (console_io.not_equal, order != 0),
                            (console_io.greater, order > 0),
                            (console_io.greater_equal, order >= 0)]:
        got = function(x, y)
        assert got.dtype == numpy.bool_
        assert numpy.array_equal(got, truth), function.__name__


@pytest.mark.parametrize("op,function,size", [
    ("neg", console_io.negative, CHEAP), ("abs", console_io.absolute, CHEAP),
    ("int_part", console_io.int_part, CHEAP), ("sqrt", console_io.sqrt, COSTLY),
    ("sin", console_io.sin, COSTLY), ("cos", console_io.cos, COSTLY),
    ("arctan", console_io.arctan, COSTLY)])
def test_unary(op, function, size, reference, threads, rng):
    x = random_reals(rng, size)
    if op in ("sin", "cos"):
        # Most arguments where the reduction is short, some far out.
        x[: size // 2] = random_reals(rng, size // 2, exponents=(100, 140))
    values, errors = records(reference(op, x.tobytes()), 6)
    expect(function, (x,), values, errors)


def test_round(reference, threads, rng):
    x = random_reals(rng, CHEAP, exponents=(120, 170))
    values, errors = records(reference("round", x.tobytes()), 4)
    expect(console_io.round, (x,), values, errors)
    assert console_io.round(x[errors == 0]).dtype == numpy.int32


def test_float64_both_ways(reference, threads, rng):
    x = random_reals(rng, CHEAP)
    exact = numpy.frombuffer(reference("to_double", x.tobytes()), dtype="<f8")
    assert console_io.to_float64(x).tobytes() == exact.tobytes()
    # Doubles over and beyond the range of real48, the halfway points between neighbours, the
    # non-finite values and the subnormals.
    d = rng.standard_normal(CHEAP) * numpy.exp2(rng.integers(-140, 140, CHEAP).astype(float))
    # Halfway between x and its neighbour away from zero: half a unit of the 40th bit.
    e = (reals_to_words(x) & numpy.uint64(0xFF)).astype(int)
    half = numpy.where(e > 0, numpy.ldexp(1.0, e - 169), 0.0) * numpy.where(exact < 0, -1, 1)
    d[::7] = (exact + half)[::7]
    d[1::97] = numpy.inf
    d[2::97] = -numpy.inf
    d[3::97] = numpy.nan
    d[4::97] = 5e-324
    values, errors = records(reference("nearest", d.astype("<f8").tobytes()), 6)
    expect(console_io.from_float64, (d,), values, errors)


@pytest.mark.parametrize("width,decimals", [(17, -1), (7, 3), (5, 3), (9, 5), (0, 0), (25, -1),
                                            (8, -1), (3, 15), (-4, 2), (60, 11)])
def test_write_real(width, decimals, reference, threads, rng):
    x = random_reals(rng, COSTLY)
    lines = reference("write_real", x.tobytes(), width, decimals).decode("ascii").split("\n")[:-1]
    got = console_io.write_real(x, width, decimals)
    assert got.shape == x.shape
    assert got.tolist() == lines


def test_parse_real(reference, threads, rng):
    x = random_reals(rng, COSTLY)
    # The written forms read back, and tokens built from the syntax's pieces, good and bad.
    tokens = [t.strip() for t in console_io.write_real(x[: COSTLY // 2]).tolist()]
    pieces = ["", "+", "-", "1", "12", "0.5", ".", "5.", ".25", "E", "e", "E+", "E-", "3", "63",
              "64", "9999999999999", "$", "x", "1E38", "2E38", "1E-40"]
    while len(tokens) < COSTLY:
        tokens.append("".join(rng.choice(pieces, rng.integers(1, 5))))
    values, errors = records(reference("parse_real", "".join(t + "\n" for t in tokens).encode()), 6)
    text = numpy.array(tokens)
    expect(console_io.parse_real, (text,), values, errors)
    assert not errors[: COSTLY // 2].any()
