// The arithmetic, the comparison and the elementary functions of real48 against the host's
// double. Throughput: independent operations over arrays of random operands. Latency: a chain in
// which every operation waits for the one before; the chains of the functions are
// acc = f(acc + x), so each step of them also holds one addition.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <type_traits>
#include <vector>

#include "console_io/elementary.hpp"
#include "console_io/real48.hpp"
#include "operands.hpp"

namespace bench {
namespace {

using console_io::real48;

// Turns one of the shared operands into the type under test. The operands have already been
// through real48::nearest, so rounding again changes nothing and both types start from equal
// numbers.
template <class T>
T from_double(double d) {
  if constexpr (std::is_same_v<T, real48>)
    return real48::nearest(d);
  else
    return d;
}

template <class T>
std::vector<T> converted(const std::vector<double>& v) {
  std::vector<T> out;
  out.reserve(v.size());
  for (double d : v) out.push_back(from_double<T>(d));
  return out;
}

// Times op on independent pairs: no result feeds another operation, so the processor may overlap
// them. Both s.x and s.y must hold count values, which rules out the sets whose y is left empty.
template <class T, class Op>
void binary_throughput(benchmark::State& state, const operand_set& s, Op op) {
  // The operands are converted before the timed loop, so the figures hold no conversion cost.
  const std::vector<T> x = converted<T>(s.x), y = converted<T>(s.y);
  std::vector<T> out(count);
  for (auto _ : state) {
    for (std::size_t i = 0; i < count; ++i) out[i] = op(x[i], y[i]);
    // The pointer is made to escape, and the clobber then counts as a read of what it reaches;
    // without the pair the compiler could drop the stores and the arithmetic behind them.
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
}

template <class T, class Op>
void binary_latency(benchmark::State& state, const operand_set& s, T start, Op op) {
  const std::vector<T> y = converted<T>(s.y);
  for (auto _ : state) {
    // The chain starts afresh in each iteration, so every pass does the same work on the same
    // values.
    T acc = start;
    for (std::size_t i = 0; i < count; ++i) acc = op(acc, y[i]);
    benchmark::DoNotOptimize(acc);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
}

template <class T>
void compare_throughput(benchmark::State& state) {
  const std::vector<T> x = converted<T>(sum_operands().x), y = converted<T>(sum_operands().y);
  // One byte for each result; a std::vector<bool> would usually pack them into bits and add that
  // work to the loop.
  std::vector<unsigned char> out(count);
  for (auto _ : state) {
    for (std::size_t i = 0; i < count; ++i) out[i] = x[i] < y[i];
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
}

// Each comparison chooses the operand of the next one.
template <class T>
void compare_latency(benchmark::State& state) {
  const std::vector<T> x = converted<T>(sum_operands().x), y = converted<T>(sum_operands().y);
  for (auto _ : state) {
    T acc = x[0];
    // Both candidates come from index i, so the outcome alone decides what is compared next. With
    // x = 3, 5 and y = 4, 2: acc is 3, 3 < 4 keeps x[0] = 3, then 3 < 2 fails and acc becomes y[1]
    // = 2.
    for (std::size_t i = 0; i < count; ++i) acc = acc < y[i] ? x[i] : y[i];
    benchmark::DoNotOptimize(acc);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
}

template <class T, class F>
void unary_throughput(benchmark::State& state, const operand_set& s, F f) {
  const std::vector<T> x = converted<T>(s.x);
  std::vector<T> out(count);
  for (auto _ : state) {
    for (std::size_t i = 0; i < count; ++i) out[i] = f(x[i]);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
}

// Feeds each result into the next argument. The chains stay in range by themselves: a sine lies in
// -1..1, so with operands in -10..10 the next argument lies in -11..11, and the positive operands
// of sqrt keep its argument from going negative.
template <class T, class F>
void unary_latency(benchmark::State& state, const operand_set& s, F f) {
  const std::vector<T> x = converted<T>(s.x);
  for (auto _ : state) {
    T acc{};
    for (std::size_t i = 0; i < count; ++i) acc = f(acc + x[i]);
    benchmark::DoNotOptimize(acc);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
}

// The operations as types, so that every call is inlined into the loops that time it.
struct add_op {
  template <class T>
  T operator()(T a, T b) const {
    return a + b;
  }
};
struct sub_op {
  template <class T>
  T operator()(T a, T b) const {
    return a - b;
  }
};
struct mul_op {
  template <class T>
  T operator()(T a, T b) const {
    return a * b;
  }
};
struct div_op {
  template <class T>
  T operator()(T a, T b) const {
    return a / b;
  }
};
// Here the argument's type picks the overload, since the two libraries keep their functions in
// different namespaces and, for the arctangent, under different names.
struct sqrt_op {
  real48 operator()(real48 x) const { return console_io::sqrt(x); }
  double operator()(double x) const { return std::sqrt(x); }
};
struct sin_op {
  real48 operator()(real48 x) const { return console_io::sin(x); }
  double operator()(double x) const { return std::sin(x); }
};
struct cos_op {
  real48 operator()(real48 x) const { return console_io::cos(x); }
  double operator()(double x) const { return std::cos(x); }
};
struct arctan_op {
  real48 operator()(real48 x) const { return console_io::arctan(x); }
  double operator()(double x) const { return std::atan(x); }
};

using operand_source = const operand_set& (*)();

// Builds names such as "add/real48/latency", so that a benchmark filter can select by operation,
// type or mode.
std::string bench_name(const char* op, const char* impl, const char* mode) {
  return std::string(op) + "/" + impl + "/" + mode;
}

// Registers both modes of one operation. The lambdas capture set and start by value because they
// run long after this call has returned, and they call set() only then, so registering builds no
// operands.
template <class T, class Op>
void register_binary(const char* op, const char* impl, operand_source set, int start) {
  benchmark::RegisterBenchmark(
      bench_name(op, impl, "throughput").c_str(),
      [set](benchmark::State& st) { binary_throughput<T>(st, set(), Op{}); });
  benchmark::RegisterBenchmark(
      bench_name(op, impl, "latency").c_str(),
      [set, start](benchmark::State& st) { binary_latency<T>(st, set(), T(start), Op{}); });
}

template <class T, class Op>
void register_unary(const char* op, const char* impl, operand_source set) {
  benchmark::RegisterBenchmark(
      bench_name(op, impl, "throughput").c_str(),
      [set](benchmark::State& st) { unary_throughput<T>(st, set(), Op{}); });
  benchmark::RegisterBenchmark(bench_name(op, impl, "latency").c_str(),
                               [set](benchmark::State& st) { unary_latency<T>(st, set(), Op{}); });
}

// The comparisons are registered directly, as they yield a bool rather than a T and so do not fit
// the binary loops.
template <class T>
void register_for(const char* impl) {
  // Sums start from 0 and products from 1. Subtracting y from 0 gives the negated running sum and
  // dividing 1 by y the reciprocal of the running product, so the bounds built into y hold for
  // these chains too.
  register_binary<T, add_op>("add", impl, sum_operands, 0);
  register_binary<T, sub_op>("sub", impl, sum_operands, 0);
  register_binary<T, mul_op>("mul", impl, product_operands, 1);
  register_binary<T, div_op>("div", impl, product_operands, 1);
  benchmark::RegisterBenchmark(bench_name("cmp", impl, "throughput").c_str(),
                               compare_throughput<T>);
  benchmark::RegisterBenchmark(bench_name("cmp", impl, "latency").c_str(), compare_latency<T>);
  register_unary<T, sqrt_op>("sqrt", impl, sqrt_operands);
  register_unary<T, sin_op>("sin", impl, trig_operands);
  register_unary<T, cos_op>("cos", impl, trig_operands);
  register_unary<T, arctan_op>("arctan", impl, arctan_operands);
}

}  // namespace

void register_arith() {
  register_for<real48>("real48");
  register_for<double>("double");
}

}  // namespace bench
