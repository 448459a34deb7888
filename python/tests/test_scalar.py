"""The scalar real48: its bytes, its conversions, its text, its operators against the array
functions, and its errors."""
import math
import pickle

import numpy
import pytest

import console_io
from console_io import real48

LARGEST = real48.from_bytes(bytes.fromhex("FF FF FF FF FF 7F"))

# Values the type's definition gives by their bytes.
KNOWN = [
    (real48(1), "81 00 00 00 00 00"),
    (real48(-1), "81 00 00 00 00 80"),
    (real48(10), "84 00 00 00 00 20"),
    (real48(250000), "92 00 00 00 24 74"),
    (real48(-2147483648), "A0 00 00 00 00 80"),
    (real48.nearest(0.1), "7D CD CC CC CC 4C"),
    (real48(1) / 3, "7F AB AA AA AA 2A"),
    (console_io.sqrt(real48(2)), "81 FA 33 F3 04 35"),
    (console_io.cos(real48(0)), "80 FA FF FF FF 7F"),
    (console_io.arctan(real48(1)), "80 21 A2 DA 0F 49"),
    (console_io.pi, "82 21 A2 DA 0F 49"),
    (console_io.half_pi, "81 21 A2 DA 0F 49"),
    (console_io.two_pi, "83 21 A2 DA 0F 49"),
]


@pytest.mark.parametrize("x,hex_bytes", KNOWN, ids=[h for _, h in KNOWN])
def test_bytes_and_repr(x, hex_bytes):
    assert bytes(x) == bytes.fromhex(hex_bytes)
    assert real48.from_bytes(bytes(x)) == x
    assert repr(x) == f"real48.from_bytes(bytes.fromhex('{hex_bytes}'))"
    assert eval(repr(x), {"real48": real48}) == x
    assert pickle.loads(pickle.dumps(x)) == x


@pytest.mark.parametrize("x,text", [
    (console_io.pi, " 3.1415926536E+00"), (real48(1) / 3, " 3.3333333333E-01"),
    (real48(-2) / 3, "-6.6666666667E-01"), (real48(0), " 0.0000000000E+00"),
    (console_io.cos(real48(0)), " 9.9999999999E-01")])
def test_str_is_the_default_form(x, text):
    assert str(x) == text
    assert console_io.write_real(x) == text
    assert console_io.write_real(x, 7, 3) == console_io.write_real(console_io.array([x]), 7, 3)[0]


def test_zero_whatever_its_other_bytes():
    z = real48.from_bytes(b"\x00\x12\x34\x56\x78\x9a")
    assert z == 0 and not z and float(z) == 0.0
    assert bytes(-z) == bytes(6) and bytes(z + z) == bytes(6)
    assert hash(z) == hash(real48())


def test_conversions():
    assert float(real48.nearest(0.1)) == 0.10000000000002274
    assert int(real48.nearest(-2.75)) == -2 and math.trunc(real48.nearest(2.75)) == 2
    assert round(real48.nearest(2.5)) == 3 and round(real48.nearest(-2.5)) == -3
    assert real48(2147483647) == 2147483647
    with pytest.raises(ValueError):
        real48(2**31)
    with pytest.raises(TypeError):
        real48(1.5)
    with pytest.raises(ValueError):
        real48.from_bytes(b"\x81\x00\x00\x00\x00")
    assert real48.from_bytes(numpy.frombuffer(bytes(console_io.pi), dtype="V6")[0]) == console_io.pi


@pytest.mark.parametrize("call,code", [
    (lambda: real48(1) / 0, 200), (lambda: real48(0) / real48(0), 200),
    (lambda: LARGEST * 2, 205), (lambda: LARGEST + LARGEST, 205),
    (lambda: console_io.sqrt(real48(-1)), 207),
    (lambda: round(real48.nearest(2147483647.5)), 207),
    (lambda: real48.nearest(float("inf")), 205), (lambda: real48.nearest(float("nan")), 207),
    (lambda: real48.nearest(1e39), 205), (lambda: console_io.parse_real("1..5"), 106)])
def test_errors_carry_their_number(call, code):
    with pytest.raises(console_io.RunTimeError) as caught:
        call()
    assert caught.value.code == code and caught.value.index is None
    assert isinstance(caught.value, ArithmeticError)


def test_operators_agree_with_the_array_functions(rng):
    values = [real48.nearest(v) for v in rng.standard_normal(200) * 1000] + [real48(0), real48(3)]
    r = console_io.array(values)
    for x in values[:40]:
        for function, operator in [(console_io.add, lambda a, b: a + b),
                                   (console_io.subtract, lambda a, b: a - b),
                                   (console_io.multiply, lambda a, b: a * b),
                                   (console_io.less, lambda a, b: a < b),
                                   (console_io.greater_equal, lambda a, b: a >= b),
                                   (console_io.equal, lambda a, b: a == b)]:
            expected = function(x, r)
            assert numpy.array_equal(operator(x, r), expected)  # the scalar's operator
            assert numpy.array_equal(operator(r, x), function(r, x))  # the array's, handed over
            one_by_one = [operator(x, y) for y in values]  # scalar with scalar
            if expected.dtype == "V6":
                assert b"".join(map(bytes, one_by_one)) == expected.tobytes()
            else:
                assert one_by_one == expected.tolist()
    small = real48(7)
    assert small / 2 == real48.nearest(3.5) and 2 / small == real48(2) / real48(7)
    assert -small == real48(-7) and abs(-small) == small and +small == small
    assert (small == "7") is False and (small != None) is True  # noqa: E711
    with pytest.raises(TypeError):
        small + 1.5
    with pytest.raises(TypeError):
        small < "x"
    assert sorted(values, key=float) == sorted(values)
    assert len({real48(1), real48.nearest(1.0), real48(2)}) == 2


def test_integers_of_numpy_are_integers():
    assert console_io.add(real48(1), numpy.int16(-3)) == real48(-2)
    assert real48(5) * numpy.int64(4) == real48(20)
    with pytest.raises(TypeError):
        console_io.add(real48(1), numpy.int64(2**40))
    with pytest.raises(TypeError):
        console_io.add(real48(1), True)
