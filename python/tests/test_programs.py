"""The programs as functions: their records against the golden transcripts, their exact values
against the module's own arithmetic following the programs' steps, the record's decimals read
back exactly, and the run-time errors."""
import os
import sys

import numpy
import pytest

import console_io
from console_io import _programs, real48
from conftest import PROJECT, random_reals

# The transcripts' reader, from the source tree; its runner finds the tree by this variable.
os.environ.setdefault("CONSOLE_IO_SOURCE_DIR", str(PROJECT))
sys.path.insert(0, str(PROJECT / "tests" / "support"))
import golden  # noqa: E402
import program_runs  # noqa: E402

R = real48.from_bytes


def first_token(typed):
    return typed.split()[0]


def call(transcript):
    """The program's function with the answers the transcript types, as they stand (but N, a
    number of the function's own)."""
    function = getattr(console_io, transcript.program)
    if transcript.program in program_runs.REPORTS:
        return function()
    answers = [text for typed, text in transcript.lines if typed and text]
    n = int(first_token(answers[0]))
    asked = max((n + 2**15) % 2**16 - 2**15, 0)
    pairs = answers[2:2 + 2 * asked]
    f, dt, t0, tm = answers[2 + 2 * asked:]
    return function(answers[1], pairs[0::2], pairs[1::2], f, dt, t0, tm, n=n)


def same_screen(lines, transcript_lines):
    """The lines the program wrote are the transcript's; of a typed line, the number it begins
    with (the N given to a function is its number alone)."""
    assert len(lines) == len(transcript_lines)
    for ours, (typed, theirs) in zip(lines, transcript_lines):
        if typed and theirs:
            assert first_token(ours) == first_token(theirs)
        else:
            assert ours == theirs


def written(value, shown):
    """The module's write_real of the value in the form of the digits shown: scientific in the
    width of those digits and their sign's place, or fixed with as many decimals."""
    if "E" in shown:
        width, decimals = len(shown) + (not shown.startswith("-")), -1
    else:
        width, decimals = 0, len(shown.partition(".")[2])
    return console_io.write_real(value, width, decimals).strip()


def shown_as_written(record, lines):
    """Every shown value of the record stands in the report's lines, in the order recorded, and
    the module writes its exact value as those digits."""
    text = "\n".join(lines)
    for s in record.series.values():
        at = 0
        for p in s:
            if p.y_shown:
                at = text.find(p.y_shown, at)
                assert at >= 0, f"{s.name}: {p.y_shown} is on no line"
                assert written(p.y, p.y_shown) == p.y_shown
            if p.x_shown:
                assert written(p.x, p.x_shown) == p.x_shown


@pytest.mark.parametrize("path", golden.transcripts(), ids=lambda p: f"{p.parent.name}/{p.stem}")
def test_records_match_the_golden_transcripts(path):
    transcript = golden.Transcript(path)
    if transcript.status == 0:
        record = call(transcript)
        assert record.program == transcript.program
        same_screen(record.lines, transcript.lines)
    else:
        with pytest.raises(console_io.RunTimeError) as caught:
            call(transcript)
        assert caught.value.code == transcript.status
        assert transcript.screen[-1].startswith(f"Runtime error {transcript.status} at ")
        record = caught.value.record
        same_screen(caught.value.lines, transcript.lines[:-1])
    shown_as_written(record, record.lines)
    for s in record.series.values():
        assert len(s.y) == len(s) and s.y.dtype == console_io.dtype
        assert s.y.tobytes() == b"".join(bytes(p.y) for p in s)


@pytest.mark.parametrize("program", program_runs.SUITE)
def test_every_program_has_its_function(program):
    assert callable(getattr(console_io, program))
    assert (_programs._PROGRAMS / program).is_file()


def record_decimals(program, answers=()):
    status, _, text = _programs.run_program(program, answers)
    assert status == 0
    rows = [line.split(",") for line in text.splitlines()[1:]]
    return [cell for row in rows for cell in row[1:3] if cell]


SYNTHESIS_RUNS = [
    ("series_synth", ["3", "0.3", "1.1", "-0.7", "0.2", "1E-3", "-2.5", "1E5", "13", "0.1",
                      "1.3E-6", "-0.25", "0.0001", "0.00123"]),
    ("series_synth_phase", ["2", "-1.5", "2", "1", "0.5", "-3", "50", "0.0013", "0", "0.02"]),
]


@pytest.mark.parametrize("program, answers",
                         [(p, ()) for p in program_runs.REPORTS] + SYNTHESIS_RUNS,
                         ids=[*program_runs.REPORTS, *(p for p, _ in SYNTHESIS_RUNS)])
def test_the_record_decimals_read_back_exactly(program, answers):
    # Each real48 is exactly a float, so the nearest real48 of the float of a decimal is the
    # value. The library's own parse_real reads it too, but for the values it reads from no
    # decimal at all: those are the 17 digits of their float, which is the value exactly.
    decimals = record_decimals(program, answers)
    assert decimals
    for text in decimals:
        value = _programs.exact_value(text)
        assert bytes(real48.nearest(float(text))) == bytes(value)
        if console_io.parse_real(text) != value:
            assert float(text) == float(value)


def test_typed_answers_read_back_to_the_same_real48(rng):
    for r in random_reals(rng, 3000):
        value = R(r)
        try:
            text = _programs.typed_text(value)
        except ValueError:
            # No decimal reads back to such a value: the shortest of its float neither.
            assert console_io.parse_real(repr(float(value))) != value
            continue
        assert len(text) <= 40 and console_io.parse_real(text) == value
        assert bytes(console_io.parse_real(text)) == bytes(value) or value == 0


def typeable(rng, n, low, high, places=6):
    """n reals that a user can type: those the number syntax reads from random decimals."""
    return [console_io.parse_real(f"{x:.{places}f}") for x in rng.uniform(low, high, n)]


def instants(t0, dt, tm):
    """The program's instants: T0, then each one DT further, up to the first not below TM."""
    t = [t0]
    while t[-1] < tm:
        t.append(t[-1] + dt)
    return console_io.array(t)


def test_series_synth_is_the_sum_of_its_terms(rng):
    n = 4
    a0, *a = typeable(rng, n + 1, -3, 3)
    b = typeable(rng, n, -3, 3)
    f, dt, t0, tm = real48(50), real48.nearest(0.0007), real48.nearest(-0.003), real48.nearest(0.02)
    record = console_io.series_synth(a0, a, b, f, dt, t0, tm)
    t = instants(t0, dt, tm)
    assert record["Y"].x.tobytes() == t.tobytes()
    wt = console_io.multiply(console_io.two_pi * f, t)
    s = console_io.multiply(0, t)
    for k in range(1, n + 1):
        x = console_io.multiply(k, wt)
        s = console_io.add(console_io.add(s, console_io.multiply(a[k - 1], console_io.cos(x))),
                           console_io.multiply(b[k - 1], console_io.sin(x)))
    y = console_io.add(a0 / 2, s)
    assert record["Y"].y.tobytes() == y.tobytes()
    # The typed values are in the record as they were read.
    assert record["A"].y.tobytes() == console_io.array([a0, *a]).tobytes()
    assert record["B"].y.tobytes() == console_io.array(b).tobytes()
    assert [record.value(q) for q in ("F", "DT", "T0", "TM")] == [f, dt, t0, tm]


def test_series_synth_phase_is_the_sum_of_its_terms(rng):
    n = 3
    a0 = real48(1)
    a = typeable(rng, n, -2, 2)
    q = typeable(rng, n, -3.2, 3.2)
    f, dt, t0, tm = real48.nearest(2.5), real48.nearest(0.01), real48(0), real48.nearest(0.4)
    record = console_io.series_synth_phase(a0, a, q, f, dt, t0, tm)
    t = instants(t0, dt, tm)
    assert record["Y"].x.tobytes() == t.tobytes()
    wt = console_io.multiply(console_io.two_pi * f, t)
    s = console_io.multiply(0, t)
    for k in range(1, n + 1):
        x = console_io.multiply(k, wt)
        s = console_io.add(s, console_io.multiply(a[k - 1],
                                                  console_io.cos(console_io.add(x, q[k - 1]))))
    assert record["Y"].y.tobytes() == console_io.add(a0 / 2, s).tobytes()
    assert record["Q"].y.tobytes() == console_io.array(q).tobytes()


def test_overflow_after_ten_lines():
    # 3*(2*pi*F)*T leaves the range between T = 9 and T = 10.
    with pytest.raises(console_io.RunTimeError) as caught:
        console_io.series_synth(1, [1, 1, 1], [1, 1, 1], "1E36", 1, 0, 20)
    error = caught.value
    assert error.code == 205 and isinstance(error, ArithmeticError)
    shown = [line for line in error.lines if line.startswith("Y(")]
    assert len(shown) == 10 and error.lines[-1] == shown[-1]
    assert console_io.to_float64(error.record["Y"].x).tolist() == list(range(10))
    # The module's own arithmetic meets the same overflow at the eleventh instant.
    wt = console_io.two_pi * console_io.parse_real("1E36")
    console_io.multiply(3, wt * 9)
    with pytest.raises(console_io.RunTimeError) as again:
        console_io.multiply(3, wt * 10)
    assert again.value.code == 205


@pytest.mark.parametrize("n, given, same_as", [
    (65537, 1, 1),  # the low 16 bits: one harmonic
    (-3, 0, 0),  # below one: none asked for
    (65536, 0, 0),
])
def test_the_number_of_harmonics_as_typed(n, given, same_as):
    coefficients = [real48(2)] * given
    typed = console_io.series_synth(1, coefficients, coefficients, 1, "0.25", 0, 1, n=n)
    plain = console_io.series_synth(1, [real48(2)] * same_as, [real48(2)] * same_as, 1, "0.25",
                                    0, 1)
    assert typed["Y"].y.tobytes() == plain["Y"].y.tobytes()
    assert typed.lines[1] == str(n)


@pytest.mark.parametrize("args, kwargs", [
    ((1, [1, 2], [1], 1, 1, 0, 1), {}),  # A and B of different lengths
    ((1, [1], [1], 1, 1, 0, 1), {"n": 2}),  # N asks for two
    ((1, [], [], 1, 1, 0, 1), {"n": 2**31}),  # not a 32-bit integer
])
def test_answers_that_do_not_fit_the_dialogue(args, kwargs):
    with pytest.raises(ValueError):
        console_io.series_synth(*args, **kwargs)


def test_answers_of_every_kind_are_the_same_real48():
    kinds = [real48.nearest(0.1), 0.1, "0.1", console_io.from_float64([0.1])[0]]
    records = [console_io.series_synth(x, [], [], 1, 1, 0, 0) for x in kinds]
    assert len({r["Y"].y.tobytes() for r in records}) == 1
    assert records[0].value("T0") == real48(0)
    # A str is typed as it stands, and the program reads it.
    with pytest.raises(console_io.RunTimeError) as caught:
        console_io.series_synth("0,1", [], [], 1, 1, 0, 0)
    assert caught.value.code == 106
    assert caught.value.lines[-2:] == ("введите A0", "0,1")
    with pytest.raises(ValueError):
        console_io.series_synth("1\n2", [], [], 1, 1, 0, 0)
    assert numpy.all(console_io.equal(records[0]["A"].y, console_io.array([real48.nearest(0.1)])))


def test_the_record_by_quantity():
    record = console_io.sampled_spectrum()
    # A quantity that stands alone has no x; S is shown at 0, 1 and 2.
    assert record["F"].x is None and record["F"].x_shown == ("",)
    assert record.value("F") == console_io.parse_real(record["F"].y_shown[0])
    assert console_io.to_float64(record["S"].x).tolist() == [0, 1, 2]
    assert [p.x for p in record["S"]] == [real48(0), real48(1), real48(2)]
    with pytest.raises(ValueError):
        record.value("S")
    assert "FI" in record and "Y" not in record
