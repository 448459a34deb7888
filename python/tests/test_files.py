"""Arrays of reals as memory, bytes and files: no copy on the way in, the bytes unchanged on the
way out, and the shapes and layouts the functions accept."""
import numpy
import pytest

import console_io
from conftest import random_reals


def test_file_round_trip(tmp_path, rng):
    r = random_reals(rng, 10_000)
    path = tmp_path / "values.r48"
    console_io.tofile(r, path)
    assert path.read_bytes() == r.tobytes()
    assert path.stat().st_size == 6 * r.size
    back = console_io.fromfile(path)
    assert back.dtype == console_io.dtype and back.tobytes() == r.tobytes()
    # NumPy reads such a file by itself.
    assert numpy.fromfile(path, dtype="V6").tobytes() == r.tobytes()
    # A computed array goes out and comes back unchanged.
    y = console_io.sin(back)
    console_io.tofile(y, path)
    assert console_io.fromfile(path).tobytes() == y.tobytes()
    path.write_bytes(r.tobytes()[:-1])
    with pytest.raises(ValueError):
        console_io.fromfile(path)


def test_bytes_round_trip_without_copying(rng):
    raw = bytearray(random_reals(rng, 100).tobytes())
    r = console_io.from_bytes(raw)
    assert r.shape == (100,) and console_io.to_bytes(r) == bytes(raw)
    raw[0:6] = bytes(console_io.pi)  # the array is a view of the memory
    assert console_io.real48.from_bytes(r[0]) == console_io.pi
    with pytest.raises(ValueError):
        console_io.from_bytes(b"12345")
    # An (n, 6) uint8 array is the same memory seen as V6.
    u = numpy.frombuffer(bytes(raw), dtype=numpy.uint8).reshape(-1, 6)
    assert numpy.shares_memory(u.view("V6"), u)
    assert console_io.to_float64(u.view("V6")[:, 0]).tolist() == console_io.to_float64(r).tolist()


def test_shapes_layouts_and_broadcasting(rng):
    r = random_reals(rng, 24, exponents=(120, 140)).reshape(2, 3, 4)
    row = random_reals(rng, 4, exponents=(120, 140))
    s = console_io.add(r, row)
    assert s.shape == (2, 3, 4)
    for idx in numpy.ndindex(2, 3, 4):
        assert console_io.real48.from_bytes(s[idx]) == (
            console_io.real48.from_bytes(r[idx]) + console_io.real48.from_bytes(row[idx[2]]))
    view = r[:, ::2, 1:]  # strided: read through a copy, the same values
    assert console_io.sin(view).tobytes() == console_io.sin(numpy.ascontiguousarray(view)).tobytes()
    assert console_io.sin(r[0, 0, 0]).shape == ()  # an element of an array is a 0-d array
    empty = console_io.from_float64(numpy.zeros((0, 4)))
    assert console_io.sin(empty).shape == (0, 4) and console_io.add(empty, row).shape == (0, 4)
    assert console_io.write_real(empty).shape == (0, 4)
    with pytest.raises(ValueError):
        console_io.add(r, random_reals(rng, 3))
    with pytest.raises(TypeError):
        console_io.add(r, numpy.ones(4))  # floats must be converted first
    with pytest.raises(TypeError):
        console_io.sin(numpy.zeros((4, 6), dtype=numpy.uint8))
    with pytest.raises(TypeError):
        r + r  # NumPy has no arithmetic for V6: it refuses instead of adding bytes


def test_the_failing_element_is_the_first_whatever_the_threads(monkeypatch):
    n = 1_000_000
    x = console_io.from_float64(numpy.linspace(1, 2, n))
    y = console_io.from_float64(numpy.ones(n))
    y[[123_456, 700_000, 999_999]] = bytes(6)  # zeros
    for threads in ("1", "3", "16"):
        monkeypatch.setenv("CONSOLE_IO_THREADS", threads)
        with pytest.raises(console_io.RunTimeError) as caught:
            console_io.divide(x, y)
        assert caught.value.code == 200 and caught.value.index == (123_456,)
    grid = console_io.from_float64(numpy.arange(-6.0, 6.0).reshape(3, 4))
    with pytest.raises(console_io.RunTimeError) as caught:
        console_io.sqrt(grid)
    assert caught.value.index == (0, 0)
    with pytest.raises(console_io.RunTimeError) as caught:
        console_io.sqrt(console_io.absolute(grid)[:, ::-1] - console_io.real48(3))
    assert caught.value.index == (1, 0) and "element (1, 0)" in str(caught.value)


def test_parse_real_tokens_outside_the_code_page():
    with pytest.raises(console_io.RunTimeError) as caught:
        console_io.parse_real(numpy.array(["1.5", "\u0661"]))
    assert caught.value.code == 106 and caught.value.index == (1,)
    # A zero character inside a token is a character of it, as in a single str.
    with pytest.raises(console_io.RunTimeError) as caught:
        console_io.parse_real(numpy.array(["2.5", "1\x002"]))
    assert caught.value.index == (1,)
    with pytest.raises(console_io.RunTimeError):
        console_io.parse_real("1\x002")
    assert console_io.parse_real(numpy.array([b"2.5", b"-1E3"])).tobytes() == (
        bytes(console_io.real48.nearest(2.5)) + bytes(console_io.real48(-1000)))


def test_the_loops_let_other_threads_run(monkeypatch):
    """While an element loop runs, another Python thread goes on: the loop has let go of the GIL.
    Had it kept it, the other thread could count only in the moment before the call began."""
    import sys
    import threading

    monkeypatch.setenv("CONSOLE_IO_THREADS", "1")
    values = console_io.from_float64(numpy.linspace(-20, 20, 1_000_000))
    go, done = threading.Event(), threading.Event()
    counted = []

    def count():
        go.wait()
        n = 0
        while not done.is_set():
            n += 1
        counted.append(n)

    # A short switch interval leaves the counter only a moment after the call too, had the call
    # kept the GIL.
    interval = sys.getswitchinterval()
    sys.setswitchinterval(1e-4)
    try:
        counter = threading.Thread(target=count)
        counter.start()
        go.set()
        console_io.sin(values)
        done.set()
        counter.join()
    finally:
        sys.setswitchinterval(interval)
    # Some 10^6 counts while the loop runs (0.1 s) against at most some 10^4 around a call that
    # keeps the GIL.
    assert counted[0] > 300_000, counted
