// sqrt, sin, cos and arctan bit for bit against the step-by-step reference on the exact model
// (elementary_reference.hpp), over random arguments that reach every branch of the methods: the
// reductions of sin and cos near multiples of pi/2, the ranges of arctan around their limits, and
// every exponent. CONSOLE_IO_TEST_SEED repeats a run; CONSOLE_IO_ELEMENTARY_COUNT sets the
// number of arguments per function.
#include "elementary_reference.hpp"

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

#include "case_count.hpp"
#include "console_io/elementary.hpp"
#include "console_io/real48.hpp"
#include "random_seed.hpp"
#include "test_support.hpp"

namespace {

using console_io::real48;
using elementary_reference::bytes_type;
using testing_support::bytes;
using testing_support::hex;

long case_count() {
  return static_cast<long>(
      testing_support::case_count_from_env("CONSOLE_IO_ELEMENTARY_COUNT", 100000, 20000));
}

std::string text_of(const bytes_type& b) {
  return hex(real48::from_bytes(b));
}

// Exponent and fraction as one 47-bit key: stepping it steps through neighbouring values.
real48 neighbour(real48 x, int steps) {
  constexpr std::int64_t lowest = std::int64_t{1} << 39, highest = (std::int64_t{256} << 39) - 1;
  std::int64_t key = static_cast<std::int64_t>(x.exponent()) << 39;
  key += static_cast<std::int64_t>(x.fraction()) + steps;
  key = key < lowest ? lowest : key > highest ? highest : key;
  const auto k = static_cast<std::uint64_t>(key);
  return real48::from_fields(x.sign_bit(), static_cast<unsigned>(k >> 39),
                             k & real48::fraction_mask);
}

class argument_source {
 public:
  explicit argument_source(const char* salt) : rng_(testing_support::generator(salt)) {}

  real48 any(unsigned lo, unsigned hi, bool signed_too = true) {
    std::uniform_int_distribution<unsigned> e(lo, hi);
    const bool negative = signed_too && (rng_() & 1) != 0;
    return real48::from_fields(negative, e(rng_), rng_() & real48::fraction_mask);
  }
  // A value a few places from x, with either sign when asked.
  real48 near(real48 x, int spread, bool signed_too = true) {
    std::uniform_int_distribution<int> steps(-spread, spread);
    real48 r = neighbour(x, steps(rng_));
    return signed_too && (rng_() & 1) != 0 ? -r : r;
  }
  unsigned pick(unsigned n) { return static_cast<unsigned>(rng_() % n); }

 private:
  std::mt19937_64 rng_;
};

// Runs the function and the reference over `count` arguments; reports the first few that differ.
template <class Library, class Reference, class Draw>
void expect_bit_for_bit(const char* name, Library library, Reference reference, Draw draw) {
  const long count = case_count();
  long differ = 0;
  for (long i = 0; i < count; ++i) {
    const real48 x = draw();
    const std::string got = hex(library(x));
    std::string want;
    try {
      want = text_of(reference(x.bytes()));
    } catch (const elementary_reference::step_failed& e) {
      want = "a step failing with error " + std::to_string(e.error);
    }
    if (got != want && ++differ <= 8)
      ADD_FAILURE() << name << "(" << hex(x) << ") gives " << got << ", the reference " << want
                    << " (" << testing_support::seed_text() << ")";
  }
  EXPECT_EQ(differ, 0) << name << ": " << differ << " of " << count << " arguments differ ("
                       << testing_support::seed_text() << ")";
}

// The reference itself gives the stated results.
TEST(ElementaryReference, StatedResults) {
  namespace ref = elementary_reference;
  struct row {
    const char* what;
    bytes_type result;
    const char* bytes;
  } rows[] = {
      {"cos(0)", ref::cos(bytes("00 00 00 00 00 00").bytes()), "80 FA FF FF FF 7F"},
      {"sin(pi/2)", ref::sin(bytes("81 21 A2 DA 0F 49").bytes()), "80 FA FF FF FF 7F"},
      {"sin(pi)", ref::sin(bytes("82 21 A2 DA 0F 49").bytes()), "00 00 00 00 00 00"},
      {"cos(pi/2)", ref::cos(bytes("81 21 A2 DA 0F 49").bytes()), "00 00 00 00 00 00"},
      {"arctan(1)", ref::arctan(bytes("81 00 00 00 00 00").bytes()), "80 21 A2 DA 0F 49"},
      {"arctan(-1)", ref::arctan(bytes("81 00 00 00 00 80").bytes()), "80 21 A2 DA 0F C9"},
      {"sqrt(2)", ref::sqrt(bytes("82 00 00 00 00 00").bytes()), "81 FA 33 F3 04 35"},
      {"sqrt(4)", ref::sqrt(bytes("83 00 00 00 00 00").bytes()), "82 00 00 00 00 00"},
      // sqrt(0.01) is the real48 nearest to 0.1.
      {"sqrt(0.01)", ref::sqrt(real48_oracle::nearest_of(mpq_class(1, 100)).bytes),
       "7D CD CC CC CC 4C"},
  };
  for (const row& r : rows) EXPECT_EQ(text_of(r.result), r.bytes) << r.what;
}

TEST(ElementaryBitForBit, Sqrt) {
  argument_source a("sqrt");
  expect_bit_for_bit(
      "sqrt", [](real48 x) { return console_io::sqrt(x); }, elementary_reference::sqrt,
      [&] { return a.any(1, 255, false); });
}

real48 sin_cos_argument(argument_source& a) {
  switch (a.pick(4)) {
    case 0:
      return a.any(100, 136);  // up to 2^7, through the series and the reductions
    case 1:
      return a.any(1, 255);  // every exponent: below the series, and far beyond 2pi
    default: {
      // Close to a multiple of pi/2, where the reductions cancel the most.
      const int k = static_cast<int>(a.pick(81));
      real48 m = real48(k) * console_io::half_pi;
      if (m.is_zero()) m = console_io::half_pi;
      return a.near(m, 64);
    }
  }
}

TEST(ElementaryBitForBit, Sin) {
  argument_source a("sin");
  expect_bit_for_bit(
      "sin", [](real48 x) { return console_io::sin(x); }, elementary_reference::sin,
      [&] { return sin_cos_argument(a); });
}

TEST(ElementaryBitForBit, Cos) {
  argument_source a("cos");
  expect_bit_for_bit(
      "cos", [](real48 x) { return console_io::cos(x); }, elementary_reference::cos,
      [&] { return sin_cos_argument(a); });
}

TEST(ElementaryBitForBit, Arctan) {
  argument_source a("arctan");
  // The limits of the ranges, 1 and their reciprocals, where a comparison decides the branch.
  const real48 edges[] = {bytes("7E 4A 8E E9 6F 0C"),
                          bytes("7F E7 CF CC 13 54"),
                          bytes("80 B5 9E 8A 6F 44"),
                          bytes("81 00 00 00 00 00"),
                          real48(1) / bytes("7E 4A 8E E9 6F 0C"),
                          real48(1) / bytes("7F E7 CF CC 13 54"),
                          real48(1) / bytes("80 B5 9E 8A 6F 44")};
  expect_bit_for_bit(
      "arctan", [](real48 x) { return console_io::arctan(x); }, elementary_reference::arctan,
      [&] {
        switch (a.pick(4)) {
          case 0:
            return a.any(1, 255);
          case 1:
            return a.near(edges[a.pick(std::size(edges))], 16);
          default:
            return a.any(118, 140);
        }
      });
}

}  // namespace
