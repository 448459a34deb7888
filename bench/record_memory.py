#!/usr/bin/env python3
"""Peak memory of a long run with and without its record: series_synth over N instants (10^7
by default) of a cosine and its third harmonic, its output to /dev/null, plain, with --csv,
with --plot and with both. The record streams to its CSV as the run goes and the picture is
drawn from a reduction of a few thousand points a series, so the peaks stay within a few
megabytes of the plain run's whatever N is.

    python3 bench/record_memory.py build/test [--instants N]

The peaks are those the kernel gives for the program and for everything it ran (plot_run,
gnuplot): ru_maxrss of wait4(), in kilobytes."""

import argparse
import os
import pathlib
import subprocess
import sys
import tempfile
import time


def peak(argv, answers):
    """(peak kB of the program, of its children, seconds) of one run."""
    start = time.monotonic()
    with open(os.devnull, "wb") as sink:
        p = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=sink)
        p.stdin.write(answers)
        p.stdin.close()
        _, status, usage = os.wait4(p.pid, 0)
    p.returncode = os.waitstatus_to_exitcode(status)
    if p.returncode != 0:
        sys.exit(f"{argv} ended with {p.returncode}")
    return usage.ru_maxrss, time.monotonic() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build", type=pathlib.Path)
    parser.add_argument("--instants", type=int, default=10_000_000)
    args = parser.parse_args()
    program = str(args.build / "series_synth" / "series_synth")
    # N = 3: A1 = 1, B3 = 0.25; F = 1; DT = 1/N so that the range holds N instants, each value
    # new: the instants never repeat and the cosine is sampled off its period's fractions.
    step = 1 / args.instants
    answers = f"3\n0\n1\n0\n0\n0\n0\n0.25\n1\n{step!r}\n0\n1\n\n".encode()
    with tempfile.TemporaryDirectory() as d:
        cases = [("plain", []), ("--csv", ["--csv", f"{d}/run.csv"]),
                 ("--plot", ["--plot", f"{d}/run.png"]),
                 ("--csv --plot", ["--csv", f"{d}/run.csv", "--plot", f"{d}/run.png"])]
        print(f"series_synth, {args.instants} instants")
        print(f"{'options':14} {'peak kB':>10} {'seconds':>8}  CSV bytes")
        for name, options in cases:
            kb, seconds = peak([program, *options], answers)
            csv = pathlib.Path(d, "run.csv")
            size = csv.stat().st_size if "--csv" in options and csv.exists() else 0
            print(f"{name:14} {kb:>10} {seconds:>8.1f}  {size or ''}")
            if csv.exists():
                csv.unlink()


if __name__ == "__main__":
    main()
