#!/usr/bin/env python3
"""Runs the benchmarks and prints the ratios that the speed targets are stated in.

Usage: bench/ratios.py [BUILD_DIR] [--repetitions N] [--skip-run JSON]

BUILD_DIR is a build with the benchmarks, by default build/test (the test preset's).

Every figure is the median of the repetitions of one run on this machine. The process times of
fft_demo and of the trivial program are medians of repeated runs with the Enter that fft_demo
waits for piped in; peak resident memory is the largest resident set of any of those runs.
"""
import argparse
import json
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time


def run_benchmarks(build, repetitions):
    binary = build / "bench" / "real48_bench"
    with tempfile.NamedTemporaryFile(suffix=".json", delete=False) as out:
        path = out.name
    subprocess.run([str(binary), f"--benchmark_repetitions={repetitions}",
                    "--benchmark_report_aggregates_only=true",
                    f"--benchmark_out={path}", "--benchmark_out_format=json"],
                   check=True)
    with open(path) as f:
        data = json.load(f)
    os.unlink(path)
    return data


def medians(data):
    """run name -> (nanoseconds per item, items per second) of the median aggregate."""
    scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
    result = {}
    for b in data["benchmarks"]:
        if b.get("aggregate_name", "median") != "median":
            continue
        name = b.get("run_name", b["name"])
        rate = b.get("items_per_second")
        ns = 1e9 / rate if rate else b["real_time"] * scale[b["time_unit"]]
        result[name] = (ns, rate)
    return result


def time_process(program, runs):
    """Median wall time in seconds over `runs` runs, and the peak resident set in KiB."""
    walls = []
    for _ in range(runs):
        start = time.perf_counter()
        p = subprocess.Popen([str(program)], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
        p.stdin.write(b"\r\n")
        p.stdin.close()
        if p.wait() != 0:
            sys.exit(f"{program} ended with status {p.returncode}")
        walls.append(time.perf_counter() - start)
    # The peak resident set as /usr/bin/time -v reports it: a child forked from this interpreter
    # would count the interpreter's pages from before its exec.
    peak = None
    if os.path.exists("/usr/bin/time"):
        r = subprocess.run(["/usr/bin/time", "-f", "%M", str(program)], input=b"\r\n",
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=True)
        peak = int(r.stderr.decode().strip().splitlines()[-1])
    return statistics.median(walls), peak


def fmt_ns(ns):
    if ns is None:
        return "-"
    if ns >= 1e6:
        return f"{ns / 1e6:.2f} ms"
    if ns >= 1e3:
        return f"{ns / 1e3:.2f} us"
    return f"{ns:.2f} ns"


def verdict(ok):
    return "met" if ok else "NOT met"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build", nargs="?", default="build/test")
    ap.add_argument("--repetitions", type=int, default=5)
    ap.add_argument("--process-runs", type=int, default=200)
    ap.add_argument("--skip-run", metavar="JSON",
                    help="read the results of an earlier run instead of running the benchmarks")
    args = ap.parse_args()
    build = pathlib.Path(args.build)

    if args.skip_run:
        with open(args.skip_run) as f:
            data = json.load(f)
    else:
        data = run_benchmarks(build, args.repetitions)
    m = medians(data)
    ns = lambda name: m[name][0] if name in m else None
    failures = []

    print()
    print("Arithmetic and functions: time per operation (median), ratios, targets")
    print(f"{'operation':<22}{'real48':>11}{'double':>11}{'mpfr40':>11}"
          f"{'r48/double':>12}{'mpfr/r48':>10}  target")
    targets = {"add": (4, 5), "sub": (4, 5), "mul": (4, 5), "div": (4, 3),
               "sqrt": (5, 20), "sin": (5, 20), "cos": (5, 20), "arctan": (5, 20)}
    for op in ["add", "sub", "mul", "div", "cmp", "sqrt", "sin", "cos", "arctan"]:
        for mode in ["latency", "throughput"]:
            r, d, q = (ns(f"{op}/{impl}/{mode}") for impl in ("real48", "double", "mpfr40"))
            if r is None:
                continue
            slow = r / d if d else None
            fast = q / r if q else None
            line = (f"{op + '/' + mode:<22}{fmt_ns(r):>11}{fmt_ns(d):>11}{fmt_ns(q):>11}"
                    f"{(f'{slow:.2f}x' if slow else '-'):>12}{(f'{fast:.1f}x' if fast else '-'):>10}")
            # The arithmetic's targets are stated for latency; the functions' for both modes.
            if op in targets and (mode == "latency" or op in ("sqrt", "sin", "cos", "arctan")):
                limit, gain = targets[op]
                ok = slow <= limit and (fast is None or fast >= gain)
                line += f"  <= {limit}x double, >= {gain}x mpfr40: {verdict(ok)}"
                if not ok:
                    failures.append(f"{op}/{mode}")
            print(line)

    print()
    print("Text: time per item (median)")
    rows = [("write_real/real48/sci17", "write_real/to_chars/sci10", "write_real/snprintf/sci10"),
            ("write_real/real48/fixed7_3", "write_real/to_chars/fixed3",
             "write_real/snprintf/fixed3")]
    for mine, to_chars, snprintf in rows:
        if ns(mine) is None:
            continue
        r, t, s = ns(mine), ns(to_chars), ns(snprintf)
        ok = r <= t and s / r >= 3
        print(f"{mine:<28}{fmt_ns(r):>10}  {to_chars} {fmt_ns(t)} ({r / t:.2f}x)  "
              f"{snprintf} {fmt_ns(s)} ({s / r:.1f}x faster)  "
              f"<= to_chars, >= 3x snprintf: {verdict(ok)}")
        if not ok:
            failures.append(mine)
    # The fixed form against the scientific peers too, as the default of the C library is.
    r = ns("write_real/real48/fixed7_3")
    if r and ns("write_real/to_chars/sci10"):
        print(f"{'write_real/real48/fixed7_3':<28}{fmt_ns(r):>10}  against the scientific peers: "
              f"to_chars {r / ns('write_real/to_chars/sci10'):.2f}x, "
              f"snprintf {ns('write_real/snprintf/sci10') / r:.1f}x faster")
    r, s, c = (ns(f"read_real/{i}/12digits") for i in ("real48", "strtod", "from_chars"))
    if r:
        ok = r <= s
        print(f"{'read_real/real48/12digits':<28}{fmt_ns(r):>10}  strtod {fmt_ns(s)} "
              f"({r / s:.2f}x)  from_chars {fmt_ns(c)} ({r / c:.2f}x)  "
              f"<= strtod: {verdict(ok)}")
        if not ok:
            failures.append("read_real")

    print()
    print("Scale: synthesis, 1000 harmonics over 1000 instants")
    r, d = m.get("synthesis/real48/terms"), m.get("synthesis/double/terms")
    if r and d:
        print(f"real48 {r[1] / 1e6:.2f} M terms/s, double {d[1] / 1e6:.2f} M terms/s, "
              f"double/real48 {d[1] / r[1]:.1f}x")

    fft, trivial = build / "fft_demo" / "fft_demo", build / "bench" / "trivial"
    print()
    if fft.exists() and trivial.exists():
        time_process(trivial, 10)  # warm the page cache
        tf, rf = time_process(fft, args.process_runs)
        tt, rt = time_process(trivial, args.process_runs)
        ok_time, ok_mem = tf <= 1.5 * tt, rf is not None and rf < 4096
        print(f"Whole program ({args.process_runs} runs, Enter piped in): fft_demo "
              f"{tf * 1e3:.3f} ms, trivial {tt * 1e3:.3f} ms, ratio {tf / tt:.2f}x "
              f"(<= 1.5x: {verdict(ok_time)}); peak resident fft_demo {rf} KiB, trivial {rt} KiB "
              f"(< 4096 KiB: {verdict(ok_mem)})")
        if not ok_time:
            failures.append("fft_demo time")
        if not ok_mem:
            failures.append("fft_demo memory")
    else:
        print("Whole program: fft_demo or trivial not built, not measured")

    print()
    print("Targets not met: " + (", ".join(failures) if failures else "none"))


if __name__ == "__main__":
    main()
