"""series_synth and series_synth_phase computing on one thread and on many threads, in groups of
any size, on every instruction set (CONSOLE_IO_ISA): every byte of the output and the exit status
the same as one pass after the other on the scalar kernels, run-time errors in the middle of a run
included, and the interrupt key acted on after the next line.

SYNTHESIS_TEST_SEED sets the seed of the random dialogues; it is printed with every failure."""

import os
import random
import re
import signal
import tempfile
import unittest

from program_runs import DEFAULT_ENV, run_piped, start_piped

TIMEOUT = 120
SEED = int(os.environ.get("SYNTHESIS_TEST_SEED", "0") or 0) or random.SystemRandom().randrange(1 << 32)
THREADS = ["2", "3", "8", "32"]
# (instruction set, threads, passes a group): every set on one thread and on many, in groups of
# one, of a size that leaves a part group, and whole.
PATHS = [(isa, threads, group) for isa in ("scalar", "avx2", "avx512")
         for threads in ("1", "3", "8") for group in ("1", "7", "32")]
# One pass after the other on the scalar kernels.
SERIAL = {"CONSOLE_IO_THREADS": "1", "CONSOLE_IO_ISA": "scalar", "CONSOLE_IO_GROUP": "1"}
LINE = re.compile(rb"Y\([^)]*\)=[^\r\n]*\r?\n")


def dialogue(n, a0, pairs, f, dt, t0, tm):
    """The answers of one run, one value a line."""
    values = [str(n), a0] + [v for pair in pairs for v in pair] + [f, dt, t0, tm, ""]
    return ("\n".join(values) + "\n").encode()


def run(name, data, threads, isa=None, group=None, args=()):
    env = {**DEFAULT_ENV, "CONSOLE_IO_THREADS": threads}
    if isa is not None:
        env["CONSOLE_IO_ISA"] = isa
    if group is not None:
        env["CONSOLE_IO_GROUP"] = group
    return run_piped(name, data, env, timeout=TIMEOUT, args=args)


def random_dialogue(rng, phase):
    n = rng.randint(1, 60)

    def number(lo, hi):
        return f"{rng.uniform(lo, hi):.6g}"

    pairs = [(number(-2, 2), number(-3.2, 3.2) if phase else number(-2, 2)) for _ in range(n)]
    dt = number(0.0005, 0.01)
    t0 = number(-0.05, 0.05)
    tm = f"{float(t0) + float(dt) * rng.randint(1, 400):.6g}"
    return dialogue(n, number(-1, 1), pairs, number(1, 60), dt, t0, tm)


# Dialogues whose runs end early: an overflow at an instant in the middle (in X = K * WT from the
# tenth instant on, in WT itself from the 28th), the three overflows of one statement each, and a
# step too small to move the instant.
ENDINGS = [
    dialogue(3, "1", [("1", "1")] * 3, "1E36", "1", "0", "100"),
    dialogue(1, "1", [("1", "1")], "1E36", "1", "0", "100"),
    dialogue(0, "1", [], "1E38", "1", "0", "1"),
    dialogue(0, "1", [], "1E-38", "1E38", "1.5E38", "1.7E38"),
    dialogue(1, "1.6E38", [("1E38", "0")], "1", "1", "0", "0"),
    dialogue(2, "0.5", [("1", "2"), ("3", "4")], "50", "1E-12", "1000", "2000"),
]


class SameOnEveryThreadCount(unittest.TestCase):
    def check(self, name, data):
        serial = run(name, data, "1")
        self.assertIn(serial.status, (0, 205), serial.stdout[-300:])
        for threads in THREADS:
            parallel = run(name, data, threads)
            self.assertEqual((parallel.status, parallel.stdout), (serial.status, serial.stdout),
                             f"{name} on {threads} threads, seed {SEED}, input {data[:200]!r}")
        return serial

    def test_random_dialogues(self):
        rng = random.Random(SEED)
        for name, phase in (("series_synth", False), ("series_synth_phase", True)):
            for _ in range(6):
                with self.subTest(program=name):
                    serial = self.check(name, random_dialogue(rng, phase))
                    self.assertEqual(serial.status, 0)

    def test_runs_that_end_in_the_middle(self):
        for name in ("series_synth", "series_synth_phase"):
            for data in ENDINGS:
                with self.subTest(program=name, input=data):
                    serial = self.check(name, data)
                    if serial.status == 205:
                        self.assertIn(b"Runtime error 205 at ", serial.stdout)

    def test_an_error_in_the_middle_comes_after_the_lines_before_it(self):
        serial = self.check("series_synth", ENDINGS[0])
        # X = 3 * WT overflows from T = 10 on: the instants 0 to 9 are written, then the error.
        self.assertEqual(len(LINE.findall(serial.stdout)), 10)
        self.assertRegex(serial.stdout, rb"Y\( *9\.000\)=[^\n]*\nRuntime error 205 at ")


class SameOnEveryPath(unittest.TestCase):
    """Every instruction set, thread count and group size against one pass after the other."""

    def check(self, name, data):
        serial = run(name, data, "1", "scalar", "1")
        for isa, threads, group in PATHS:
            other = run(name, data, threads, isa, group)
            self.assertEqual((other.status, other.stdout), (serial.status, serial.stdout),
                             f"{name}: {isa}, {threads} threads, groups of {group}, seed {SEED}, "
                             f"input {data[:200]!r}")
        return serial

    def test_random_dialogues(self):
        rng = random.Random(SEED + 1)
        for name, phase in (("series_synth", False), ("series_synth_phase", True)):
            with self.subTest(program=name):
                self.assertEqual(self.check(name, random_dialogue(rng, phase)).status, 0)

    def test_runs_that_end_in_the_middle(self):
        for name in ("series_synth", "series_synth_phase"):
            for data in ENDINGS:
                with self.subTest(program=name, input=data):
                    self.check(name, data)

    def test_an_overflow_on_any_lane_of_a_group(self):
        # X = 3 * WT overflows from T = 10 on: started at T0 = 0..8 the failing pass falls on
        # lane 10 - T0 of the first group, or past a group of 7 into the next.
        for t0 in range(9):
            with self.subTest(t0=t0):
                data = dialogue(3, "1", [("1", "1")] * 3, "1E36", "1", str(t0), "100")
                serial = self.check("series_synth", data)
                self.assertEqual(serial.status, 205)
                self.assertEqual(len(LINE.findall(serial.stdout)), 10 - t0)

    def test_an_error_with_the_files_asked_for_repeated(self):
        # The end of the run writes the data file while the workers are stopped: the same file
        # and status every time.
        data = ENDINGS[0]
        with tempfile.TemporaryDirectory() as d:
            first = None
            for i in range(8):
                csv = os.path.join(d, f"run{i}.csv")
                status, out, _ = run("series_synth", data, "8", args=["--csv", csv])
                self.assertEqual(status, 205, out[-300:])
                with open(csv, "rb") as f:
                    written = f.read()
                self.assertTrue(written)
                first = first if first is not None else written
                self.assertEqual(written, first)


class Interrupt(unittest.TestCase):
    def test_the_interrupt_key_ends_the_run_after_the_next_line(self):
        name = "series_synth"
        n = 3000
        data = dialogue(n, "1", [("0.001", "0.002")] * n, "50", "0.0001", "0", "1000")
        p = start_piped(name, env={**DEFAULT_ENV, "CONSOLE_IO_THREADS": "8"},
                        preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))
        try:
            p.stdin.write(data)
            p.stdin.close()
            p.stdin = None  # written whole: communicate() below only reads
            out = b""
            while b"Y(" not in out:  # the first line of the synthesis is out
                chunk = p.stdout.read1(65536)
                self.assertTrue(chunk, out[-300:])
                out += chunk
            p.send_signal(signal.SIGINT)
            out += p.communicate(timeout=TIMEOUT)[0]
        finally:
            p.kill()
        self.assertEqual(p.returncode, 255)
        self.assertTrue(out.endswith(b"^C\n"), out[-300:])
        lines = LINE.findall(out)
        self.assertLess(len(lines), 10000, "the run went on long after the key")
        # The lines written are those of the serial run, whole.
        serial = start_piped(name, env={**DEFAULT_ENV, "CONSOLE_IO_THREADS": "1"})
        try:
            serial.stdin.write(data)
            serial.stdin.close()
            seen = b""
            while len(LINE.findall(seen)) < len(lines):
                chunk = serial.stdout.read1(65536)
                self.assertTrue(chunk)
                seen += chunk
        finally:
            serial.kill()
            serial.wait()
        self.assertEqual(LINE.findall(seen)[:len(lines)], lines)


if __name__ == "__main__":
    print(f"SYNTHESIS_TEST_SEED={SEED}")
    unittest.main()
