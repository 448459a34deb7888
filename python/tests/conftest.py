"""Shared pieces of the module's tests: the C++ reference executable, the seed and the operands.

real48_elementwise (python/reference/) is built from this clone by CMake into
build/python-reference/, unless CONSOLE_IO_REFERENCE names one already built.

The randomised tests draw from CONSOLE_IO_TEST_SEED (decimal or 0x hexadecimal) when it is set,
otherwise from a fresh seed for the run; it is printed at the top of the run and named in every
failure, so that a failing run can be repeated exactly.
"""
import os
import pathlib
import secrets
import subprocess
import zlib

import numpy
import pytest

import console_io

PROJECT = pathlib.Path(__file__).resolve().parents[2]

_given_seed = os.environ.get("CONSOLE_IO_TEST_SEED", "")
RUN_SEED = int(_given_seed, 0) if _given_seed else secrets.randbits(64)
SEED_TEXT = f"CONSOLE_IO_TEST_SEED=0x{RUN_SEED:X}"


def pytest_report_header():
    return f"randomised cases from {SEED_TEXT}"


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    outcome = yield
    report = outcome.get_result()
    if report.failed:
        report.sections.append(("seed", f"repeat with {SEED_TEXT}"))


@pytest.fixture
def rng(request):
    """The test's own stream of the run's seed: each test, and each of its cases, draws its own
    numbers, the same on every run with the same seed."""
    return numpy.random.default_rng([RUN_SEED, zlib.crc32(request.node.nodeid.encode())])


@pytest.fixture(scope="session")
def reference_path():
    given = os.environ.get("CONSOLE_IO_REFERENCE")
    if given:
        return pathlib.Path(given)
    build = PROJECT / "build" / "python-reference"
    subprocess.run(
        ["cmake", "-S", str(PROJECT), "-B", str(build), "-G", "Ninja",
         "-DCMAKE_BUILD_TYPE=Release", "-DBUILD_TESTING=OFF", "-DCONSOLE_IO_PYTHON=ON"],
        check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", str(build), "--target", "real48_elementwise"],
                   check=True, stdout=subprocess.DEVNULL)
    return build / "python" / "real48_elementwise"


@pytest.fixture
def reference(reference_path, tmp_path):
    """reference(op, operand_bytes, *args) -> the bytes the C++ loop writes for them."""
    def run(op, operands, *args):
        source, target = tmp_path / "in", tmp_path / "out"
        source.write_bytes(operands)
        subprocess.run([str(reference_path), op, str(source), str(target), *map(str, args)],
                       check=True)
        return target.read_bytes()
    return run


# Exponent bytes worth meeting: the ends of the range, around 1 (129), the places where
# round and int_part change their rule (128, 160, 161, 167, 168), and the places where a sum or
# product leaves the range.
BOUNDARY_EXPONENTS = [1, 2, 3, 41, 42, 64, 88, 89, 107, 108, 109, 127, 128, 129, 130, 131, 150,
                      159, 160, 161, 166, 167, 168, 169, 200, 214, 215, 216, 253, 254, 255]
# Fractions (39 bits): none, all ones, the lowest and the highest bit, alternating bits, and the
# patterns next to a rounding carry.
FRACTION_PATTERNS = [0, (1 << 39) - 1, 1, 1 << 38, 0x2AAAAAAAAA & ((1 << 39) - 1),
                     0x5555555555 & ((1 << 39) - 1), (1 << 39) - 2, (1 << 38) - 1, 0xFF, 0x80]


def pack(negative, exponent, fraction):
    """The six bytes of these fields as an unsigned 48-bit word (byte 0 lowest)."""
    return exponent | (fraction << 8) | (negative << 47)


def random_reals(rng, n, exponents=None):
    """n reals as an array of dtype V6: boundary exponents and patterns crossed, then weighted
    random values; a few zeros with stray bytes in their fraction and sign."""
    if exponents is None:
        exponents = (1, 255)
    low, high = exponents
    e = rng.integers(low, high + 1, n, dtype=numpy.uint64)
    f = rng.integers(0, 1 << 39, n, dtype=numpy.uint64)
    s = rng.integers(0, 2, n, dtype=numpy.uint64)
    pick = rng.random(n)
    edges = [x for x in BOUNDARY_EXPONENTS if low <= x <= high]
    boundary = pick < 0.3
    e[boundary] = rng.choice(edges, int(boundary.sum())).astype(numpy.uint64)
    patterned = rng.random(n) < 0.3
    f[patterned] = rng.choice(numpy.array(FRACTION_PATTERNS, dtype=numpy.uint64),
                              int(patterned.sum()))
    zero = rng.random(n) < 0.02
    e[zero] = 0
    words = e | (f << numpy.uint64(8)) | (s << numpy.uint64(47))
    return words_to_reals(words)


def words_to_reals(words):
    raw = numpy.asarray(words, dtype="<u8").view(numpy.uint8).reshape(-1, 8)[:, :6]
    return numpy.ascontiguousarray(raw).view(console_io.dtype).reshape(-1)


def reals_to_words(r):
    raw = numpy.zeros((r.size, 8), dtype=numpy.uint8)
    raw[:, :6] = numpy.ascontiguousarray(r).reshape(-1).view(numpy.uint8).reshape(-1, 6)
    return raw.view("<u8").reshape(-1)


def interleave(x, y):
    """The operand pairs of a binary operation as the reference reads them: x0 y0 x1 y1 ..."""
    return numpy.stack([x, y], axis=1).reshape(-1).tobytes()


def records(out, size):
    """The reference's records of `size` bytes of value and one of error: (values, errors)."""
    rec = numpy.frombuffer(out, dtype=numpy.uint8).reshape(-1, size + 1)
    return numpy.ascontiguousarray(rec[:, :size]), rec[:, size].astype(int)


@pytest.fixture(params=["1", "8"], ids=["one-thread", "eight-threads"])
def threads(request, monkeypatch):
    """Each test that takes it runs on one thread and on eight."""
    monkeypatch.setenv("CONSOLE_IO_THREADS", request.param)
    return int(request.param)
