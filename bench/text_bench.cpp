// The written and the read forms of reals against the C and C++ libraries on the same numbers:
// write_real in its default scientific form (width 17: ten decimals) and in the fixed form 7:3,
// read_real on tokens of twelve significant digits.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console_io/number_syntax.hpp"
#include "console_io/number_text.hpp"
#include "operands.hpp"

namespace bench {
namespace {

using console_io::real48;

// Scientific form: magnitudes from 10^-30 to 10^30, both signs.
const std::vector<double>& scientific_values() {
  // The bounds are exponents of two: 2^100 is about 1.27 * 10^30. The static is built on the first
  // call and shared by the three writers.
  static const std::vector<double> v = random_values(11, -100, 100, true);
  return v;
}
// Fixed form 7:3: the values a program prints that way, 10^-3 to 10^4, both signs.
const std::vector<double>& fixed_values() {
  // From 2^-10, about 0.00098, to 2^13 = 8192. The width of 7 is a minimum for printf: 8192.000
  // already takes eight characters and is written in full.
  static const std::vector<double> v = random_values(12, -10, 13, true);
  return v;
}
// Tokens of twelve significant digits as a user types them, "d.ddddddddddd" and an exponent.
const std::vector<std::string>& tokens() {
  static const std::vector<std::string> t = [] {
    std::vector<std::string> out;
    for (double d : random_values(13, -100, 100, true)) {
      // The longest token has 18 characters, as in -1.26765060023E+30, so it fits with its
      // terminator.
      char buf[32];
      // One digit before the point and eleven after it make the twelve: 1.5 becomes
      // 1.50000000000E+00.
      std::snprintf(buf, sizeof buf, "%.11E", d);
      out.emplace_back(buf);
    }
    return out;
  }();
  return t;
}

void items(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
}

std::vector<real48> as_real48(const std::vector<double>& v) {
  std::vector<real48> out;
  for (double d : v) out.push_back(real48::nearest(d));
  return out;
}

// The values are converted ahead of the loop, so only real_text is timed. The width and decimals
// go to it unchanged.
void write_real48(benchmark::State& state, const std::vector<double>& values, std::int16_t width,
                  std::int16_t decimals) {
  const std::vector<real48> v = as_real48(values);
  for (auto _ : state) {
    for (real48 x : v) {
      // A new text is formed for each value, and the barrier makes the compiler produce it
      // although nothing reads it.
      console_io::item_text t = console_io::real_text(x, width, decimals);
      benchmark::DoNotOptimize(t);
    }
  }
  items(state);
}

void write_snprintf(benchmark::State& state, const std::vector<double>& values,
                    const char* format) {
  char buf[64];
  for (auto _ : state) {
    for (double d : values) {
      int n = std::snprintf(buf, sizeof buf, format, d);
      benchmark::DoNotOptimize(n);
      benchmark::DoNotOptimize(buf);
    }
  }
  items(state);
}

// std::to_chars neither pads to a width nor writes a terminator; r.ptr marks the end of the text.
// It therefore does slightly less than the other two writers in the fixed form.
void write_to_chars(benchmark::State& state, const std::vector<double>& values,
                    std::chars_format format, int precision) {
  char buf[64];
  for (auto _ : state) {
    for (double d : values) {
      auto r = std::to_chars(buf, buf + sizeof buf, d, format, precision);
      benchmark::DoNotOptimize(r.ptr);
      benchmark::DoNotOptimize(buf);
    }
  }
  items(state);
}

void read_real48(benchmark::State& state) {
  for (auto _ : state) {
    for (const std::string& t : tokens()) {
      auto v = console_io::parse_real(t);
      benchmark::DoNotOptimize(v);
    }
  }
  items(state);
}

void read_strtod(benchmark::State& state) {
  for (auto _ : state) {
    for (const std::string& t : tokens()) {
      char* end;
      // strtod stops at the terminating zero, so it needs c_str(), and it follows the C locale's
      // decimal point.
      double d = std::strtod(t.c_str(), &end);
      benchmark::DoNotOptimize(d);
      benchmark::DoNotOptimize(end);
    }
  }
  items(state);
}

void read_from_chars(benchmark::State& state) {
  for (auto _ : state) {
    for (const std::string& t : tokens()) {
      double d;
      // from_chars takes the bounds of the text and ignores the locale. It would leave d unset on
      // a failure, but these tokens are well formed and within a double's range; it also refuses a
      // leading plus, which "%.11E" does not write.
      auto r = std::from_chars(t.data(), t.data() + t.size(), d);
      benchmark::DoNotOptimize(d);
      benchmark::DoNotOptimize(r.ptr);
    }
  }
  items(state);
}

}  // namespace

// Groups the rivals by task under a common prefix. The writers need lambdas to fix their values
// and format, while the readers take only the state and are registered as they are.
void register_text() {
  benchmark::RegisterBenchmark("write_real/real48/sci17", [](benchmark::State& st) {
    // The -1 in place of a count of decimals selects the scientific form; the two library versions
    // below ask for ten decimals outright to match it.
    write_real48(st, scientific_values(), 17, -1);
  });
  benchmark::RegisterBenchmark("write_real/snprintf/sci10", [](benchmark::State& st) {
    write_snprintf(st, scientific_values(), "%.10E");
  });
  benchmark::RegisterBenchmark("write_real/to_chars/sci10", [](benchmark::State& st) {
    write_to_chars(st, scientific_values(), std::chars_format::scientific, 10);
  });
  benchmark::RegisterBenchmark("write_real/real48/fixed7_3", [](benchmark::State& st) {
    // Here the decimals are given, so the text is in fixed form: 3 decimals in a width of 7, as
    // "%7.3f" has it.
    write_real48(st, fixed_values(), 7, 3);
  });
  benchmark::RegisterBenchmark("write_real/snprintf/fixed3", [](benchmark::State& st) {
    write_snprintf(st, fixed_values(), "%7.3f");
  });
  benchmark::RegisterBenchmark("write_real/to_chars/fixed3", [](benchmark::State& st) {
    write_to_chars(st, fixed_values(), std::chars_format::fixed, 3);
  });
  benchmark::RegisterBenchmark("read_real/real48/12digits", read_real48);
  benchmark::RegisterBenchmark("read_real/strtod/12digits", read_strtod);
  benchmark::RegisterBenchmark("read_real/from_chars/12digits", read_from_chars);
}

}  // namespace bench
