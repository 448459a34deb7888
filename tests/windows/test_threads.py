"""series_synth and series_synth_phase on one thread and on several, under the emulator: every
byte of the output and the exit status the same, runs that end in a run-time error in the middle
included, each many times over (a lost wake-up hangs a run, a deadlock at the end kills it)."""

import os
import random
import unittest

from program_runs import RUN_TIMEOUT, run_piped

SEED = random.SystemRandom().randrange(1 << 32)


def dialogue(n, a0, pairs, f, dt, t0, tm):
    values = [str(n), a0] + [v for pair in pairs for v in pair] + [f, dt, t0, tm, ""]
    return ("\r\n".join(values) + "\r\n").encode()


def run(name, data, threads):
    r = run_piped(name, data, {**os.environ, "CONSOLE_IO_THREADS": threads})
    return r.status, r.stdout


# An overflow in X = 3 * WT from the tenth instant on; in A0/2 + S at the first; none.
ENDINGS = [
    dialogue(3, "1", [("1", "1")] * 3, "1E36", "1", "0", "100"),
    dialogue(1, "1.6E38", [("1E38", "0")], "1", "1", "0", "0"),
]


class SameOnEveryThreadCount(unittest.TestCase):
    def test_whole_runs(self):
        rng = random.Random(SEED)
        for name in ("series_synth", "series_synth_phase"):
            n = 40
            pairs = [(f"{rng.uniform(-2, 2):.5f}", f"{rng.uniform(-3, 3):.5f}") for _ in range(n)]
            data = dialogue(n, "0.5", pairs, "50", "0.0005", "0", "0.5")
            serial = run(name, data, "1")
            self.assertEqual(serial[0], 0, serial[1][-300:])
            for threads in ("2", "4", "8"):
                with self.subTest(program=name, threads=threads):
                    self.assertEqual(run(name, data, threads), serial, f"seed {SEED}")

    def test_runs_that_end_in_an_error_again_and_again(self):
        for data in ENDINGS:
            serial = run("series_synth", data, "1")
            self.assertEqual(serial[0], 205, serial[1][-300:])
            self.assertIn(b"Runtime error 205 at ", serial[1])
            for i in range(12):
                with self.subTest(input=data[:40], run=i):
                    self.assertEqual(run("series_synth", data, "4"), serial)


if __name__ == "__main__":
    unittest.main()
