#!/usr/bin/env python3
"""The cost of the Python binding: element-wise add and sin over 10^6 reals through
console_io against the same loop in C++ (real48_elementwise --time) and against NumPy's float64.

  python bench/python_bench.py REFERENCE [--size N] [--repetitions R]

REFERENCE is the real48_elementwise executable (built with the module: see docs/python.md). The
operands are random and never repeat, so that no branch predictor learns them. Every figure is
the best of about R runs, the C++ loop and the binding taking turns; the binding is measured on
one thread (CONSOLE_IO_THREADS=1), as the C++ loop runs, and on all of the machine's.
"""
import argparse
import os
import subprocess
import tempfile
import time

import numpy

import console_io


def best(repetitions, call):
    times = []
    for _ in range(repetitions):
        start = time.perf_counter()
        call()
        times.append(time.perf_counter() - start)
    return min(times)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("reference")
    parser.add_argument("--size", type=int, default=1_000_000)
    parser.add_argument("--repetitions", type=int, default=30)
    args = parser.parse_args()
    n, reps = args.size, args.repetitions

    rng = numpy.random.default_rng(2024)
    # Operands of both signs over many sizes, so sums both carry and cancel; sin arguments mostly
    # within a few turns, where its reduction is short.
    xf = rng.standard_normal(n) * numpy.exp2(rng.integers(-20, 20, n).astype(float))
    yf = rng.standard_normal(n) * numpy.exp2(rng.integers(-20, 20, n).astype(float))
    sf = rng.uniform(-20, 20, n)
    x, y, s = (console_io.from_float64(v) for v in (xf, yf, sf))

    rows = []
    with tempfile.TemporaryDirectory() as scratch:
        pairs = os.path.join(scratch, "pairs")
        values = os.path.join(scratch, "values")
        with open(pairs, "wb") as f:
            f.write(numpy.stack([x, y], axis=1).tobytes())
        console_io.tofile(s, values)
        for op, operands, binding, double in [
                ("add", pairs, lambda: console_io.add(x, y), lambda: numpy.add(xf, yf)),
                ("sin", values, lambda: console_io.sin(s), lambda: numpy.sin(sf))]:
            # The machine's load changes while it runs: the C++ loop and the binding take turns,
            # a few runs each, and each keeps its best.
            loop = one = every = float("inf")
            for _ in range(max(1, reps // 3)):
                loop = min(loop, float(subprocess.run(
                    [args.reference, "--time", "3", op, operands], check=True,
                    capture_output=True, text=True).stdout))
                os.environ["CONSOLE_IO_THREADS"] = "1"
                one = min(one, best(3, binding))
                del os.environ["CONSOLE_IO_THREADS"]
                every = min(every, best(3, binding))
            rows.append((op, loop, one, every, best(reps, double)))

    print(f"{n} elements, best of {reps}; {console_io.threads()} threads for 'all threads'")
    print(f"{'operation':<10}{'C++ loop':>12}{'binding, 1 thread':>20}{'ratio':>8}"
          f"{'all threads':>14}{'ratio':>8}{'NumPy float64':>15}")
    for op, loop, one, every, double in rows:
        print(f"{op:<10}{loop * 1e3:>9.2f} ms{one * 1e3:>17.2f} ms{one / loop:>7.2f}x"
              f"{every * 1e3:>11.2f} ms{every / loop:>7.2f}x{double * 1e3:>12.2f} ms")


if __name__ == "__main__":
    main()
