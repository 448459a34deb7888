// The scale case: the sums of series_synth,
//   S = (S + A(K)*cos(X)) + B(K)*sin(X), X = K*WT, WT = (2 pi F) * T, T accumulated by DT,
// at 1000 harmonics over 1000 instants and 10,000 over 1000, in terms per second:
//   loop     the program's loop as it was written before the synthesis ran on many threads, one
//            instant after the other with the operators of real48 (and, where the library has
//            it, cos_sin for each harmonic's cosine and sine, as the program now has);
//   threads  the library's synthesise() on one thread (its serial path) and on all of the
//            machine's, with the program's steps, on the kernels the processor is given;
//   <set>    the same on each instruction set's kernels the processor has (scalar, avx2,
//            avx512), where the library computes in groups of instants;
//   double   the same sums in the host's double, one instant after the other.
// One iteration is the whole run; every instant's value is kept, as a program writes it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "console_io/elementary.hpp"
#include "console_io/real48.hpp"
#include "operands.hpp"
#if __has_include("console_io/synthesis.hpp")
#include "console_io/synthesis.hpp"
#define CONSOLE_IO_BENCH_SYNTHESISE 1
#endif
#if __has_include("console_io/real48_group.hpp")
#include "console_io/real48_group.hpp"
#define CONSOLE_IO_BENCH_GROUPS 1
#endif

namespace bench {
namespace {

using console_io::real48;

constexpr int instants = 1000;

// Coefficients of both signs below 1; F = 50 Hz and DT = 1/20000 s, so that the phases of the
// last harmonics reach some thousands of radians.
const operand_set& coefficients() {
  static const operand_set s{random_values(21, -10, 0, true), random_values(22, -10, 0, true)};
  return s;
}

// The program's data, as its globals are.
int harmonics = 0;
std::vector<real48> A, B;
real48 F, DT;
std::vector<real48> Y;  // the value of each instant, in order

void set_up(int n) {
  harmonics = n;
  A.assign(static_cast<std::size_t>(n) + 1, real48{});
  B.assign(static_cast<std::size_t>(n) + 1, real48{});
  for (int k = 1; k <= n; ++k) {
    A[static_cast<std::size_t>(k)] =
        real48::nearest(coefficients().x[static_cast<std::size_t>(k) % count]);
    B[static_cast<std::size_t>(k)] =
        real48::nearest(coefficients().y[static_cast<std::size_t>(k) % count]);
  }
  F = 50;
  DT = real48(1) / real48(20000);
  Y.clear();
  Y.reserve(instants + 1);
}

real48 signal_at(real48 T) {
  const real48 WT = (console_io::two_pi * F) * T;
  real48 S = 0;
  for (int K = 1; K <= harmonics; ++K) {
    const real48 X = K * WT;
#if defined(CONSOLE_IO_BENCH_SYNTHESISE)
    const console_io::cos_and_sin CS = console_io::cos_sin(X);
    S = (S + A[static_cast<std::size_t>(K)] * CS.cos) + B[static_cast<std::size_t>(K)] * CS.sin;
#else
    S = (S + A[static_cast<std::size_t>(K)] * console_io::cos(X)) +
        B[static_cast<std::size_t>(K)] * console_io::sin(X);
#endif
  }
  return S;
}

#if defined(CONSOLE_IO_BENCH_GROUPS)
// The program's step on a group of instants.
console_io::real48_group signal_for_group(const console_io::real48_group& T) {
  const console_io::real48_group WT = (console_io::two_pi * F) * T;
  console_io::real48_group S = 0;
  for (int K = 1; K <= harmonics; ++K) {
    const console_io::real48_group X = K * WT;
    const console_io::group_cos_and_sin CS = console_io::cos_sin(X);
    S = (S + A[static_cast<std::size_t>(K)] * CS.cos) + B[static_cast<std::size_t>(K)] * CS.sin;
  }
  return S;
}
#endif

void items(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * harmonics * static_cast<std::int64_t>(Y.size()));
}

void synthesis_loop(benchmark::State& state) {
  set_up(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    Y.clear();
    real48 T = 0;
    for (int i = 0; i < instants; ++i, T = T + DT) Y.push_back(signal_at(T));
    benchmark::DoNotOptimize(Y.data());
  }
  items(state);
}

#if defined(CONSOLE_IO_BENCH_SYNTHESISE)
int formed = 0;  // instants formed in this run
real48 next_instant(real48 T) {
  return ++formed == 1 ? T : T + DT;
}
console_io::pass_follows after_pass(real48) {
  return formed < instants ? console_io::pass_follows::yes : console_io::pass_follows::no;
}
void write_pass(real48, real48 y) {
  Y.push_back(y);
}

void synthesis_threads(benchmark::State& state) {
  set_up(static_cast<int>(state.range(0)));
  const std::string threads = state.range(1) == 0
                                  ? std::to_string(std::thread::hardware_concurrency())
                                  : std::to_string(state.range(1));
  setenv("CONSOLE_IO_THREADS", threads.c_str(), 1);
  for (auto _ : state) {
    Y.clear();
    formed = 0;
#if defined(CONSOLE_IO_BENCH_GROUPS)
    console_io::synthesise(real48(0), {next_instant, after_pass, signal_for_group, write_pass});
#else
    console_io::synthesise(real48(0), {next_instant, after_pass, signal_at, write_pass});
#endif
    benchmark::DoNotOptimize(Y.data());
  }
  unsetenv("CONSOLE_IO_THREADS");
  state.counters["threads"] = std::stod(threads);
  items(state);
}
#endif

#if defined(CONSOLE_IO_BENCH_GROUPS)
// The kernels of each instruction set this processor has.
std::vector<const console_io::detail::group_kernel_table*> kernel_tables() {
  const console_io::detail::runnable_group_kernels r = console_io::detail::group_kernels_runnable();
  return {r.table, r.table + r.count};
}

void synthesis_on(benchmark::State& state, const console_io::detail::group_kernel_table* table) {
  const console_io::detail::group_kernel_table& given = console_io::detail::group_kernels();
  console_io::detail::use_group_kernels(*table);
  synthesis_threads(state);
  console_io::detail::use_group_kernels(given);
}
#endif

void synthesis_double(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<double> a(static_cast<std::size_t>(n) + 1), b(static_cast<std::size_t>(n) + 1);
  for (int k = 1; k <= n; ++k) {
    a[static_cast<std::size_t>(k)] = coefficients().x[static_cast<std::size_t>(k) % count];
    b[static_cast<std::size_t>(k)] = coefficients().y[static_cast<std::size_t>(k) % count];
  }
  const double f = 50, dt = 1.0 / 20000;
  const double two_pi = 2 * 3.14159265358979323846;
  std::vector<double> y;
  y.reserve(instants);
  for (auto _ : state) {
    y.clear();
    double t = 0;
    for (int i = 0; i < instants; ++i, t = t + dt) {
      const double wt = (two_pi * f) * t;
      double s = 0;
      for (int k = 1; k <= n; ++k) {
        const double x = k * wt;
        s = (s + a[static_cast<std::size_t>(k)] * std::cos(x)) +
            b[static_cast<std::size_t>(k)] * std::sin(x);
      }
      y.push_back(s);
    }
    benchmark::DoNotOptimize(y.data());
  }
  state.SetItemsProcessed(state.iterations() * n * static_cast<std::int64_t>(instants));
}

}  // namespace

void register_synthesis() {
  for (int n : {1000, 10000}) {
    const std::string size = std::to_string(n) + "x" + std::to_string(instants);
    benchmark::RegisterBenchmark(("synthesis/real48/loop/" + size).c_str(), synthesis_loop)
        ->Arg(n)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
#if defined(CONSOLE_IO_BENCH_SYNTHESISE)
    benchmark::RegisterBenchmark(("synthesis/real48/threads1/" + size).c_str(), synthesis_threads)
        ->Args({n, 1})
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("synthesis/real48/threads_all/" + size).c_str(),
                                 synthesis_threads)
        ->Args({n, 0})
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
#endif
#if defined(CONSOLE_IO_BENCH_GROUPS)
    for (const auto* table : kernel_tables()) {
      for (const int threads : {1, 0}) {
        const std::string name = std::string("synthesis/real48/") + table->name +
                                 (threads == 1 ? "/threads1/" : "/threads_all/") + size;
        benchmark::RegisterBenchmark(name.c_str(), synthesis_on, table)
            ->Args({n, threads})
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
      }
    }
#endif
    benchmark::RegisterBenchmark(("synthesis/double/loop/" + size).c_str(), synthesis_double)
        ->Arg(n)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
}

}  // namespace bench
