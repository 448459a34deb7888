/*
 * Registers the benchmarks first, since Google Benchmark can run only what is registered, then
 * parses the arguments, runs the selection and shuts down.
 */
#include <benchmark/benchmark.h>

#include "operands.hpp"

int main(int argc, char** argv) {
  bench::register_arith();
#ifdef CONSOLE_IO_BENCH_MPFR
  bench::register_mpfr();
#endif
  bench::register_text();
  bench::register_synthesis();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
