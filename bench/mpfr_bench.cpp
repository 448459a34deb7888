// The same operations in MPFR at 40 bits of precision, rounding to nearest: what a user would
// pick for a floating type of a chosen precision. The operands and chains are those of the
// real48 and double benchmarks.
#include <benchmark/benchmark.h>
#include <mpfr.h>

#include <string>
#include <vector>

#include "operands.hpp"

namespace bench {
namespace {

constexpr mpfr_prec_t precision = 40;

// A row of MPFR numbers at 40 bits, freed when it goes.
class mpfr_row {
 public:
  // Each number needs mpfr_init2 before it can be set. The vector gets its full size at once and
  // never grows, so pointers to its elements stay valid as long as the row.
  explicit mpfr_row(const std::vector<double>& values) : v_(values.size()) {
    for (std::size_t i = 0; i < v_.size(); ++i) {
      mpfr_init2(v_[i].x, precision);
      mpfr_set_d(v_[i].x, values[i], MPFR_RNDN);
    }
  }
  // Makes a row of n zeros, for use as destinations: MPFR writes only into numbers that are
  // already initialised.
  explicit mpfr_row(std::size_t n) : mpfr_row(std::vector<double>(n, 0.0)) {}
  // A copied element would share its digits with the original, and both destructors would free
  // them. Deleting the copies also leaves the class without a move.
  mpfr_row(const mpfr_row&) = delete;
  mpfr_row& operator=(const mpfr_row&) = delete;
  ~mpfr_row() {
    for (auto& e : v_) mpfr_clear(e.x);
  }
  mpfr_ptr operator[](std::size_t i) { return v_[i].x; }

 private:
  // mpfr_t is an array type, which a std::vector cannot hold as its element, hence the struct
  // around it.
  struct element {
    mpfr_t x;
  };
  std::vector<element> v_;
};

using binary_fn = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t);
using unary_fn = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);

void items(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
}

// The MPFR functions are called through pointers here, as they would be across a library
// boundary anyway: none of them is inlined into its caller.
void binary_throughput(benchmark::State& state, const operand_set& s, binary_fn f) {
  // The destinations are initialised once, ahead of the loop, so no mpfr_init2 or mpfr_clear is
  // timed.
  mpfr_row x(s.x), y(s.y), out(count);
  for (auto _ : state) {
    for (std::size_t i = 0; i < count; ++i) f(out[i], x[i], y[i], MPFR_RNDN);
    benchmark::ClobberMemory();
  }
  items(state);
}

void binary_latency(benchmark::State& state, const operand_set& s, double start, binary_fn f) {
  // The one-element vector matters: mpfr_row acc(start) would convert start to a length and, for
  // 0, give an empty row.
  mpfr_row y(s.y), acc(std::vector<double>{start});
  for (auto _ : state) {
    mpfr_set_d(acc[0], start, MPFR_RNDN);
    // The destination is also the first operand, which MPFR allows, so the chain needs no second
    // number or copy.
    for (std::size_t i = 0; i < count; ++i) f(acc[0], acc[0], y[i], MPFR_RNDN);
    benchmark::ClobberMemory();
  }
  items(state);
}

void compare_throughput(benchmark::State& state) {
  mpfr_row x(sum_operands().x), y(sum_operands().y);
  std::vector<unsigned char> out(count);
  for (auto _ : state) {
    // mpfr_less_p promises only a nonzero value for true, so the test against 0 brings it to 0 or
    // 1 before it is stored in a byte.
    for (std::size_t i = 0; i < count; ++i) out[i] = mpfr_less_p(x[i], y[i]) != 0;
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  items(state);
}

void compare_latency(benchmark::State& state) {
  mpfr_row x(sum_operands().x), y(sum_operands().y);
  for (auto _ : state) {
    // acc only points at an element of x or y, so the chain moves a pointer where the real48 and
    // double versions copy a value. Neither row is written, and later passes see the same
    // operands.
    mpfr_ptr acc = x[0];
    for (std::size_t i = 0; i < count; ++i) acc = mpfr_less_p(acc, y[i]) ? x[i] : y[i];
    benchmark::DoNotOptimize(acc);
  }
  items(state);
}

void unary_throughput(benchmark::State& state, const operand_set& s, unary_fn f) {
  mpfr_row x(s.x), out(count);
  for (auto _ : state) {
    for (std::size_t i = 0; i < count; ++i) f(out[i], x[i], MPFR_RNDN);
    benchmark::ClobberMemory();
  }
  items(state);
}

void unary_latency(benchmark::State& state, const operand_set& s, unary_fn f) {
  // acc[0] carries the chain from step to step and acc[1] holds the sum that f is applied to.
  mpfr_row x(s.x), acc(2);
  for (auto _ : state) {
    // The 1 asks for positive zero. The reset belongs inside the loop because the pass before left
    // its last result here.
    mpfr_set_zero(acc[0], 1);
    for (std::size_t i = 0; i < count; ++i) {
      // The sum is rounded to 40 bits before f sees it, so each step rounds twice, once for the
      // addition and once for the function.
      mpfr_add(acc[1], acc[0], x[i], MPFR_RNDN);
      f(acc[0], acc[1], MPFR_RNDN);
    }
    benchmark::ClobberMemory();
  }
  items(state);
}

std::string bench_name(const char* op, const char* mode) {
  return std::string(op) + "/mpfr40/" + mode;
}

// Like its counterpart for the other types, it captures the set as a function and calls it when
// the benchmark runs. f is captured too, so one pair of loops serves every binary operation.
void binary(const char* op, const operand_set& (*set)(), double start, binary_fn f) {
  benchmark::RegisterBenchmark(bench_name(op, "throughput").c_str(),
                               [set, f](benchmark::State& st) { binary_throughput(st, set(), f); });
  benchmark::RegisterBenchmark(
      bench_name(op, "latency").c_str(),
      [set, start, f](benchmark::State& st) { binary_latency(st, set(), start, f); });
}

void unary(const char* op, const operand_set& (*set)(), unary_fn f) {
  benchmark::RegisterBenchmark(bench_name(op, "throughput").c_str(),
                               [set, f](benchmark::State& st) { unary_throughput(st, set(), f); });
  benchmark::RegisterBenchmark(bench_name(op, "latency").c_str(),
                               [set, f](benchmark::State& st) { unary_latency(st, set(), f); });
}

}  // namespace

// The operations, operand sets and starting values match those registered for real48 and double,
// so lines that differ only in the middle part of their names can be compared.
void register_mpfr() {
  binary("add", sum_operands, 0, mpfr_add);
  binary("sub", sum_operands, 0, mpfr_sub);
  binary("mul", product_operands, 1, mpfr_mul);
  binary("div", product_operands, 1, mpfr_div);
  benchmark::RegisterBenchmark(bench_name("cmp", "throughput").c_str(), compare_throughput);
  benchmark::RegisterBenchmark(bench_name("cmp", "latency").c_str(), compare_latency);
  unary("sqrt", sqrt_operands, mpfr_sqrt);
  unary("sin", trig_operands, mpfr_sin);
  unary("cos", trig_operands, mpfr_cos);
  unary("arctan", arctan_operands, mpfr_atan);
}

}  // namespace bench
