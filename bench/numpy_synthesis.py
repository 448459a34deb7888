#!/usr/bin/env python3
"""The sums of series_synth in NumPy (float64), the peer of the synthesis benchmarks:
S = (S + A(K)*cos(X)) + B(K)*sin(X), X = K*WT, WT = (2 pi F) * T, over blocks of instants at once
(one array operation a step for every instant of a block), on one thread of NumPy's own.

Usage: bench/numpy_synthesis.py [--repetitions N] [--block B] [SIZE ...]

SIZE is HARMONICSxINSTANTS (default 1000x1000 10000x1000, the benchmarks' sizes). Prints one
line a size: the median over the repetitions of M terms (harmonics x instants) per second, and
the variables that set NumPy's threads as this process found them. The coefficients are random
below 1 in magnitude, of both signs, F = 50 Hz and DT = 1/20000 s, as in the benchmarks.
"""
import argparse
import os
import statistics
import sys
import time


def measure(np, harmonics, instants, block, repetitions):
    rng = np.random.default_rng(21)
    a = rng.uniform(-1, 1, harmonics + 1)
    b = rng.uniform(-1, 1, harmonics + 1)
    f, dt = 50.0, 1.0 / 20000
    t_all = np.arange(instants) * dt
    rates = []
    for _ in range(repetitions):
        start = time.perf_counter()
        y = np.empty(instants)
        for first in range(0, instants, block):
            t = t_all[first:first + block]
            wt = (2 * np.pi * f) * t
            s = np.zeros_like(t)
            for k in range(1, harmonics + 1):
                x = k * wt
                s = (s + a[k] * np.cos(x)) + b[k] * np.sin(x)
            y[first:first + block] = s
        elapsed = time.perf_counter() - start
        rates.append(harmonics * instants / elapsed / 1e6)
    return statistics.median(rates)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("sizes", nargs="*", default=["1000x1000", "10000x1000"])
    parser.add_argument("--repetitions", type=int, default=3)
    parser.add_argument("--block", type=int, default=1000, help="instants a block (1000)")
    args = parser.parse_args()
    try:
        import numpy as np
    except ImportError:
        print("numpy_synthesis: NumPy is missing (scripts/setup test installs python3-numpy)",
              file=sys.stderr)
        return 1
    threads = {k: v for k, v in os.environ.items()
               if k.startswith("OPENBLAS_") or (k.startswith(("OMP_", "MKL_")) and "THREAD" in k)}
    print(f"numpy {np.__version__}, variables: "
          f"{', '.join(f'{k}={v}' for k, v in sorted(threads.items())) or 'none set'}")
    for size in args.sizes:
        harmonics, instants = (int(v) for v in size.split("x"))
        rate = measure(np, harmonics, instants, args.block, args.repetitions)
        print(f"synthesis/numpy/{size} {rate:.2f} M terms/s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
