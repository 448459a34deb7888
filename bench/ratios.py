#!/usr/bin/env python3
"""Runs the benchmarks and prints the ratios that the speed targets are stated in.

Usage: bench/ratios.py [BUILD_DIR] [--repetitions N] [--skip-run JSON] [--save JSON]
                       [--before JSON]

BUILD_DIR is a build with the benchmarks, by default build/test (the test preset's).

Every figure is the median of the repetitions of one run on this machine. The process times of
fft_demo and of the trivial program are medians of repeated runs with the Enter that fft_demo
waits for piped in; peak resident memory is the largest resident set of any of those runs. The
whole-program time of series_synth is the median of a few runs of a dialogue of 1000 harmonics
over 1000 instants, on one thread and on all.

--before names the results (--save) of a run of the same benchmarks built against an earlier
library: the synthesis targets are stated against it, and every figure is set beside it.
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


def numpy_rates(sizes):
    """M terms per second of bench/numpy_synthesis.py for each size, with NumPy's version and
    the thread variables it ran with; empty when there is no NumPy. Debian's python3 is the one
    with Debian's NumPy (scripts/setup test installs it)."""
    python = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable
    script = pathlib.Path(__file__).with_name("numpy_synthesis.py")
    p = subprocess.run([python, str(script), *sizes], capture_output=True, text=True)
    if p.returncode != 0:
        return {}
    result = {}
    for line in p.stdout.splitlines():
        if line.startswith("numpy "):
            version, _, variables = line[len("numpy "):].partition(", variables: ")
            result["version"], result["variables"] = version, variables
        elif line.startswith("synthesis/numpy/"):
            name, value = line.split()[:2]
            result[name[len("synthesis/numpy/"):]] = float(value)
    return result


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
    ap.add_argument("--save", metavar="JSON", help="write the results of this run there")
    ap.add_argument("--before", metavar="JSON",
                    help="results of the same benchmarks against an earlier library")
    args = ap.parse_args()
    build = pathlib.Path(args.build)

    if args.skip_run:
        with open(args.skip_run) as f:
            data = json.load(f)
    else:
        data = run_benchmarks(build, args.repetitions)
    if args.save:
        with open(args.save, "w") as f:
            json.dump(data, f)
    m = medians(data)
    before = None
    if args.before:
        with open(args.before) as f:
            before = medians(json.load(f))
    ns = lambda name: m[name][0] if name in m else None
    failures = []

    print()
    print("Arithmetic and functions: time per operation (median), ratios, targets")
    print(f"{'operation':<22}{'real48':>11}{'double':>11}{'mpfr40':>11}"
          f"{'r48/double':>12}{'mpfr/r48':>10}  target")
    # (at most so many times double, at least so many times faster than MPFR at 40 bits)
    targets = {"add": (4, 3), "sub": (4, 3), "mul": (4, 3), "div": (3, 3),
               "sqrt": (None, 1), "sin": (4, 20), "cos": (4, 20), "arctan": (4, 20)}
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
                ok = (limit is None or slow <= limit) and (fast is None or fast >= gain)
                bound = f"<= {limit}x double, " if limit else ""
                line += f"  {bound}>= {gain}x mpfr40: {verdict(ok)}"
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
    print("Scale: synthesis, M terms per second (median); before: the program's loop against "
          "the earlier library")
    def rate(prefix, results=m):
        """M items per second of the run whose name is prefix, with or without the arguments
        and the "real_time" that Google Benchmark appends."""
        for name, (_, per_second) in results.items():
            if (name == prefix or name.startswith(prefix + "/")) and per_second:
                return per_second / 1e6
        return None

    for size in ("1000x1000", "10000x1000"):
        loop, one, every, dbl = (rate(f"synthesis/{kind}/{size}") for kind in
                                 ("real48/loop", "real48/threads1", "real48/threads_all",
                                  "double/loop"))
        if loop is None:
            continue
        line = f"{size:<12} loop {loop:.2f}, double 1 thread {dbl:.2f}"
        if one is not None:
            line += f", 1 thread {one:.2f}, all threads {every:.2f}"
            then = rate(f"synthesis/real48/loop/{size}", before) if before else None
            if then:
                ok1, ok_all = one >= 2 * then, every >= 15 * then
                line += (f"; before {then:.2f}: 1 thread {one / then:.2f}x (>= 2x: "
                         f"{verdict(ok1)}), all {every / then:.1f}x (>= 15x: {verdict(ok_all)})")
                if not ok1:
                    failures.append(f"synthesis {size} 1 thread")
                if not ok_all:
                    failures.append(f"synthesis {size} all threads")
            ok_dbl = every >= dbl
            line += f"; all threads / double {every / dbl:.2f}x (>= 1: {verdict(ok_dbl)})"
            if not ok_dbl:
                failures.append(f"synthesis {size} against double")
        print(line)

    # Per instruction set: one thread against the scalar kernels of this run, all threads
    # against the same set on one thread and against the earlier library on all threads, and
    # the fastest set on all threads against NumPy on one.
    peers = numpy_rates(("1000x1000", "10000x1000"))
    if peers.get("version"):
        print(f"NumPy {peers['version']} (Debian's python3, one thread; {peers['variables']})")
    for size in ("1000x1000", "10000x1000"):
        paths = {isa: (rate(f"synthesis/real48/{isa}/threads1/{size}"),
                       rate(f"synthesis/real48/{isa}/threads_all/{size}"))
                 for isa in ("scalar", "avx2", "avx512")}
        paths = {k: v for k, v in paths.items() if v[0] is not None}
        if not paths:
            continue
        scalar_one = paths.get("scalar", (None, None))[0]
        then_all = rate(f"synthesis/real48/threads_all/{size}", before) if before else None
        for isa, (one, every) in paths.items():
            line = f"{size:<12} {isa:<7} 1 thread {one:7.2f}, all threads {every:7.2f}"
            line += f" ({every / one:.1f}x one thread)"
            gain = {"avx2": 2, "avx512": 4}.get(isa)
            if gain and scalar_one:
                ok = one >= gain * scalar_one
                line += f"; 1 thread / scalar {one / scalar_one:.2f}x (>= {gain}x: {verdict(ok)})"
                if not ok:
                    failures.append(f"synthesis {size} {isa} 1 thread")
            if then_all:
                line += f"; all / before all {every / then_all:.2f}x"
            if peers.get(size):
                line += f"; all / numpy {every / peers[size]:.2f}x"
            print(line)
        # The path the processor is given (threads1, threads_all) is one of the sets, measured
        # at another moment: the best of all rows on all threads.
        given = (rate(f"synthesis/real48/threads1/{size}"),
                 rate(f"synthesis/real48/threads_all/{size}"))
        best = max([*paths.values(), *([given] if given[1] else [])], key=lambda v: v[1])
        if then_all:
            ok = best[1] >= 3.5 * then_all
            print(f"{size:<12} fastest on all threads / before on all threads "
                  f"{best[1] / then_all:.2f}x (>= 3.5x: {verdict(ok)})")
            if not ok:
                failures.append(f"synthesis {size} all threads against before")
        if peers.get(size):
            ok = best[1] >= peers[size]
            print(f"{size:<12} numpy {peers[size]:.2f}; fastest on all threads / numpy "
                  f"{best[1] / peers[size]:.2f}x (>= 1: {verdict(ok)})")
            if not ok:
                failures.append(f"synthesis {size} against numpy")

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

    synth = build / "series_synth" / "series_synth"
    if synth.exists():
        n = 1000
        values = [str(n), "0.5"] + [f"{(k % 7 - 3) / 8:g}" for k in range(2 * n)]
        dialogue = ("\n".join(values + ["50", "0.00005", "0", "0.04995", ""]) + "\n").encode()
        times = {}
        for label, threads in (("1 thread", "1"), ("all threads", "")):
            env = dict(os.environ)
            env.pop("CONSOLE_IO_THREADS", None)
            if threads:
                env["CONSOLE_IO_THREADS"] = threads
            walls = []
            for _ in range(3):
                start = time.perf_counter()
                subprocess.run([str(synth)], input=dialogue, stdout=subprocess.DEVNULL,
                               env=env, check=True)
                walls.append(time.perf_counter() - start)
            times[label] = statistics.median(walls)
        print(f"Whole program: series_synth, {n} harmonics over 1000 instants: "
              f"1 thread {times['1 thread']:.3f} s, all threads {times['all threads']:.3f} s "
              f"({times['1 thread'] / times['all threads']:.1f}x)")

    if before:
        print()
        print("Before and after: time per item (median), after / before")
        for name in sorted(set(m) & set(before)):
            b, a = before[name][0], m[name][0]
            print(f"{name:<44}{fmt_ns(b):>12}{fmt_ns(a):>12}{a / b:>9.2f}")

    print()
    print("Targets not met: " + (", ".join(failures) if failures else "none"))


if __name__ == "__main__":
    main()
