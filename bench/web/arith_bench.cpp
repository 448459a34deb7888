// The page's division, square root and product beside the forms they replace. The same source is
// built twice for WebAssembly: web_arith_bench on the library as the page has it (the quotient on
// the floating-point divider with one correction, the product from two 64-bit multiplies), and
// web_arith_bench_wide on the library built with the 128-bit forms (the compiler's routines for
// the 128 by 64-bit division and the 64 x 64-bit product). bench/web_arith.mjs runs both in turn
// and prints the ratios.
//
// Each line is `NAME NANOSECONDS`: the median over the passes of a run of the time per
// operation, a pass being one operation on each of bench::count random operands that never
// repeat (throughput), or a chain over them in which each operation waits for the one before
// (latency; the chain of sqrt is acc = sqrt(acc + x), as in the native benchmarks).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "console_io/elementary.hpp"
#include "console_io/real48.hpp"
#include "operands.hpp"

namespace {

using console_io::real48;

std::vector<real48> converted(const std::vector<double>& v) {
  std::vector<real48> out;
  out.reserve(v.size());
  for (double d : v) out.push_back(real48::nearest(d));
  return out;
}

// Keep the compiler from dropping work whose result is not otherwise used: a value of each pass
// is read, and the arrays written are seen from outside.
volatile std::uint64_t sink = 0;
void* volatile seen = nullptr;

void fold(real48 v) {
  sink = sink + (v.is_zero() ? 0 : 1);
}

template <class Pass>
void measure(const char* name, int passes, Pass pass) {
  std::vector<double> times;
  pass();  // one pass to warm the code and the caches
  for (int i = 0; i < passes; ++i) {
    const auto start = std::chrono::steady_clock::now();
    pass();
    const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
    times.push_back(spent.count() / static_cast<double>(bench::count));
  }
  std::nth_element(times.begin(), times.begin() + passes / 2, times.end());
  std::printf("%s %.3f\n", name, times[static_cast<std::size_t>(passes / 2)]);
}

template <class Op>
void binary(const char* throughput, const char* latency, const bench::operand_set& s, int passes,
            Op op) {
  const std::vector<real48> x = converted(s.x), y = converted(s.y);
  std::vector<real48> out(bench::count);
  seen = out.data();
  measure(throughput, passes, [&] {
    for (std::size_t i = 0; i < bench::count; ++i) out[i] = op(x[i], y[i]);
    fold(out[bench::count / 2]);
  });
  measure(latency, passes, [&] {
    real48 acc(1);
    for (std::size_t i = 0; i < bench::count; ++i) acc = op(acc, y[i]);
    fold(acc);
  });
}

}  // namespace

int main(int argc, char** argv) {
  const int passes = argc > 1 ? std::atoi(argv[1]) : 51;
  if (passes < 1) return 2;
  binary("div/throughput", "div/latency", bench::product_operands(), passes,
         [](real48 a, real48 b) { return a / b; });
  binary("mul/throughput", "mul/latency", bench::product_operands(), passes,
         [](real48 a, real48 b) { return a * b; });
  const std::vector<real48> x = converted(bench::sqrt_operands().x);
  std::vector<real48> out(bench::count);
  seen = out.data();
  measure("sqrt/throughput", passes, [&] {
    for (std::size_t i = 0; i < bench::count; ++i) out[i] = console_io::sqrt(x[i]);
    fold(out[bench::count / 2]);
  });
  measure("sqrt/latency", passes, [&] {
    real48 acc{};
    for (std::size_t i = 0; i < bench::count; ++i) acc = console_io::sqrt(acc + x[i]);
    fold(acc);
  });
}
