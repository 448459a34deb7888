// The scale case: the synthesis loop of series_synth with 1000 harmonics over 1000 instants,
//   S = (S + A(K)*cos(X)) + B(K)*sin(X), X = K*WT, WT = (2 pi F) * T, T accumulated by DT,
// in real48 and in double. One iteration is the whole run of a million terms; the figure is
// terms per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "console_io/elementary.hpp"
#include "console_io/real48.hpp"
#include "operands.hpp"

namespace bench {
namespace {

using console_io::real48;

constexpr int harmonics = 1000;
constexpr int instants = 1000;

// Coefficients of both signs below 1; F = 50 Hz and DT = 1/20000 s, so that the phases of the
// last harmonics reach some thousands of radians.
const operand_set& coefficients() {
  static const operand_set s{random_values(21, -10, 0, true), random_values(22, -10, 0, true)};
  return s;
}

void synthesis_real48(benchmark::State& state) {
  std::vector<real48> A(harmonics + 1), B(harmonics + 1);
  for (int k = 1; k <= harmonics; ++k) {
    A[k] = real48::nearest(coefficients().x[k % count]);
    B[k] = real48::nearest(coefficients().y[k % count]);
  }
  const real48 F = 50, DT = real48(1) / real48(20000);
  for (auto _ : state) {
    real48 T = 0;
    for (int i = 0; i < instants; ++i, T = T + DT) {
      real48 WT = (console_io::two_pi * F) * T;
      real48 S = 0;
      for (int K = 1; K <= harmonics; ++K) {
        real48 X = K * WT;
        S = (S + A[K] * console_io::cos(X)) + B[K] * console_io::sin(X);
      }
      benchmark::DoNotOptimize(S);
    }
  }
  state.SetItemsProcessed(state.iterations() * harmonics * instants);
}

void synthesis_double(benchmark::State& state) {
  std::vector<double> A(harmonics + 1), B(harmonics + 1);
  for (int k = 1; k <= harmonics; ++k) {
    A[k] = coefficients().x[k % count];
    B[k] = coefficients().y[k % count];
  }
  const double F = 50, DT = 1.0 / 20000;
  const double two_pi = 2 * 3.14159265358979323846;
  for (auto _ : state) {
    double T = 0;
    for (int i = 0; i < instants; ++i, T = T + DT) {
      double WT = (two_pi * F) * T;
      double S = 0;
      for (int K = 1; K <= harmonics; ++K) {
        double X = K * WT;
        S = (S + A[K] * std::cos(X)) + B[K] * std::sin(X);
      }
      benchmark::DoNotOptimize(S);
    }
  }
  state.SetItemsProcessed(state.iterations() * harmonics * instants);
}

}  // namespace

void register_synthesis() {
  benchmark::RegisterBenchmark("synthesis/real48/terms", synthesis_real48)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("synthesis/double/terms", synthesis_double)
      ->Unit(benchmark::kMillisecond);
}

}  // namespace bench
