// Shared by the benchmarks: the random operands, the same numbers for every implementation.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "console_io/real48.hpp"

namespace bench {

// Operands per pass. A pass over them never repeats an operand, and there are too many for the
// branch predictor to learn their signs and magnitudes (a pass over a thousand would be learnt,
// and would flatter every branch on data); they stream from the second-level cache.
inline constexpr std::size_t count = 65536;

// count random values of magnitude 2^lo..2^hi, spread evenly in the exponent, negative with
// probability 1/2 when `signed_values`. Each is a real48 value, so that every implementation
// starts from exactly the same numbers.
inline std::vector<double> random_values(std::uint64_t seed, double lo, double hi,
                                         bool signed_values) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> exponent(lo, hi);
  std::bernoulli_distribution negative(signed_values ? 0.5 : 0.0);
  std::vector<double> v(count);
  for (double& d : v) {
    double m = std::exp2(exponent(gen));
    d = console_io::real48::nearest(negative(gen) ? -m : m).to_double();
  }
  return v;
}

// count values spread evenly over [lo, hi], as real48 values.
inline std::vector<double> uniform_values(std::uint64_t seed, double lo, double hi) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> dist(lo, hi);
  std::vector<double> v(count);
  for (double& d : v) d = console_io::real48::nearest(dist(gen)).to_double();
  return v;
}

// The operand sets of the benchmarks: first operands x, second operands y.
struct operand_set {
  std::vector<double> x, y;
};

// count values of magnitude 1/16..16, spread evenly in the exponent, whose signs keep their
// running sum within -16..16: a chain that adds them one after the other keeps meeting operands
// of its own size and of either sign, with alignment, cancellation and carries, however long. (A
// sum of values of random sign would grow until every later operand were far the smaller.)
inline std::vector<double> bounded_sum(std::uint64_t seed) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> exponent(-4, 4);
  std::bernoulli_distribution negative(0.5);
  std::vector<double> v(count);
  double sum = 0;
  for (double& d : v) {
    double m = std::exp2(exponent(gen));
    if (negative(gen)) m = -m;
    if (std::abs(sum + m) > 16) m = -m;
    sum += m;
    d = console_io::real48::nearest(m).to_double();
  }
  return v;
}

// add, sub, compare: both signs, magnitudes 1/16..16, so alignment, cancellation and carries
// all occur; the chains add or subtract y, so that they stay of the operands' size.
inline const operand_set& sum_operands() {
  static const operand_set s{random_values(1, -4, 4, true), bounded_sum(2)};
  return s;
}
// count values of magnitude 1/2..2, both signs, whose running product stays within 2^-8..2^8:
// a chain that multiplies or divides by them one after the other neither overflows nor
// vanishes, however long.
inline std::vector<double> bounded_walk(std::uint64_t seed) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> step(-1, 1);
  std::bernoulli_distribution negative(0.5);
  std::vector<double> v(count);
  double walk = 0;  // log2 of the running product
  for (double& d : v) {
    double e = step(gen);
    if (std::abs(walk + e) > 8) e = -e;
    walk += e;
    const double m = std::exp2(e);
    d = console_io::real48::nearest(negative(gen) ? -m : m).to_double();
  }
  return v;
}

// mul, div: the chains multiply or divide by y, so that they stay within the range.
inline const operand_set& product_operands() {
  static const operand_set s{random_values(3, -4, 4, true), bounded_walk(4)};
  return s;
}
// sqrt: positive, 1/128..128.
inline const operand_set& sqrt_operands() {
  static const operand_set s{random_values(5, -7, 7, false), {}};
  return s;
}
// sin, cos: -10..10, so that most arguments need the reduction by 2 pi.
inline const operand_set& trig_operands() {
  static const operand_set s{uniform_values(6, -10, 10), {}};
  return s;
}
// arctan: both signs, 1/128..128, through all of its ranges.
inline const operand_set& arctan_operands() {
  static const operand_set s{random_values(7, -7, 7, true), {}};
  return s;
}

void register_arith();
void register_mpfr();
void register_text();
void register_synthesis();

}  // namespace bench
