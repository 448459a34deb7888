"""Each failing statement of a program has a place of its own, and addr2line names that
statement's line of the program's source as the outermost frame of the place: through the real
series_synth, with three inputs that overflow in three different statements."""

import re
import shutil
import subprocess
import unittest

from hostile import ERROR_LINE, RUN_TIMEOUT, program, run_piped
from program_runs import source

SOURCE = source("series_synth", "series_synth.cpp")

# One value a line: N, A0 (A1, B1 ...), F, DT, T0, TM; and the statement that overflows.
CASES = [
    # 2*pi*F overflows on the first pass.
    (["0", "1", "1E38", "1", "0", "1"], "const real48_group WT = (two_pi * F) * T;"),
    # T0 + DT beyond the range: the check that the step carries T forward adds them first.
    (["0", "1", "1E-38", "1E38", "1.5E38", "1.7E38"], "if (T + H <= T) return pass_follows::stalled;"),
    # A0 / 2 + S with A1 * cos(0) = 1.6E38 and A0 / 2 = 0.5E38.
    (["1", "1.6E38", "1E38", "0", "1", "1", "0", "0"], "const real48_group Y = A0 / 2 + S;"),
]


def line_of(statement):
    with open(SOURCE, encoding="utf-8") as f:
        # The statement's code, its comment aside.
        numbers = [n for n, line in enumerate(f, 1) if line.split("//")[0].strip() == statement]
    if len(numbers) != 1:
        raise AssertionError(f"{statement!r} is not one line of {SOURCE}: {numbers}")
    return numbers[0]


class ErrorPlaces(unittest.TestCase):
    def test_three_statements_three_places_each_named_by_its_own_line(self):
        addr2line = shutil.which("addr2line")
        self.assertIsNotNone(addr2line, "addr2line (binutils) is needed")
        places = {}
        for values, statement in CASES:
            with self.subTest(statement=statement):
                data = "".join(v + "\n" for v in values).encode()
                status, out, _ = run_piped("series_synth", data)
                self.assertEqual(status, 205, out)
                m = ERROR_LINE.search(out)
                self.assertIsNotNone(m, out)
                self.assertEqual(m.end(), len(out), "the message is the last output")
                place = "0x" + (m.group(2) + m.group(3)).decode()
                places[statement] = place
                frames = subprocess.run(
                    [addr2line, "-f", "-C", "-i", "-e", program("series_synth"), place],
                    capture_output=True, text=True, timeout=RUN_TIMEOUT, check=True,
                ).stdout.splitlines()
                # Pairs of function and file:line, innermost first: the last is the program's.
                self.assertGreaterEqual(len(frames), 2, frames)
                function, where = frames[-2], frames[-1]
                # One of the program's own functions: main, or a step it gives the synthesis.
                self.assertFalse(function.startswith("console_io::"), frames)
                where = re.sub(r" \(discriminator \d+\)$", "", where)
                self.assertTrue(where.endswith(f"/series_synth/series_synth.cpp:{line_of(statement)}"),
                                f"addr2line {place}: {frames}")
        self.assertEqual(len(set(places.values())), len(CASES), places)


if __name__ == "__main__":
    unittest.main()
