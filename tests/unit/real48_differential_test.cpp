// Randomised differential test of the real48 kernels against the exact model in
// real48_oracle.hpp: every case must give the model's bytes and error number exactly.
//
// Operands are drawn to reach the corners of the type: boundary exponents crossed with
// significand patterns, alignment distances around 40, cancellation down to zero and below the
// smallest exponent, carries into a new exponent, overflow and underflow pairs, zeros with junk
// in their other bytes, and plain random bytes. CONSOLE_IO_TEST_SEED sets the seed (every
// failure prints it) and REAL48_DIFF_COUNT the number of cases per operation, for longer runs.
#include <gmpxx.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <utility>

#include "case_count.hpp"
#include "console_io/real48.hpp"
#include "random_seed.hpp"
#include "real48_oracle.hpp"
#include "test_support.hpp"

namespace {

using console_io::real48;
using testing_support::hex;
namespace oracle = real48_oracle;

std::uint64_t base_seed() {
  return testing_support::run_seed();
}

// Under the sanitizers the model runs about ten times slower: a smaller default keeps that run
// to seconds. The release run checks a million cases per operation.
std::uint64_t case_count() {
  static const std::uint64_t count =
      testing_support::case_count_from_env("REAL48_DIFF_COUNT", 1'000'000, 200'000);
  return count;
}

std::string seed_text() {
  return testing_support::seed_text();
}

std::string error_text(int error) {
  return error == 0 ? "" : " error " + std::to_string(error);
}

std::string outcome_text(const oracle::outcome& r) {
  if (r.error != 0) return "error " + std::to_string(r.error);
  return hex(real48::from_bytes(r.bytes));
}

std::string outcome_text(const console_io::arith_result& r) {
  if (r.error != 0) return "error " + std::to_string(r.error);
  return hex(r.value);
}

oracle::outcome as_outcome(const console_io::arith_result& r) {
  return {r.value.bytes(), r.error};
}

// Counts the failing cases of one operation and reports the first few in full.
class mismatch_log {
 public:
  explicit mismatch_log(std::string operation) : operation_(std::move(operation)) {}
  mismatch_log(const mismatch_log&) = delete;
  mismatch_log& operator=(const mismatch_log&) = delete;
  ~mismatch_log() {
    EXPECT_EQ(failures_, 0u) << operation_ << ": " << failures_ << " of " << checked_
                             << " cases differ from the model; rerun with " << seed_text();
  }

  template <class Describe>
  void check(bool agrees, std::uint64_t index, Describe&& describe) {
    ++checked_;
    if (agrees) return;
    if (++failures_ <= 8)
      ADD_FAILURE() << operation_ << ", case " << index << " of " << seed_text() << ": "
                    << describe();
  }

 private:
  std::string operation_;
  std::uint64_t checked_ = 0;
  std::uint64_t failures_ = 0;
};

constexpr std::uint64_t all_ones = (std::uint64_t{1} << 39) - 1;  // a full 39-bit fraction

real48 from_fields(bool negative, unsigned exponent, std::uint64_t fraction) {
  real48::bytes_type b{};
  b[0] = static_cast<std::uint8_t>(exponent);
  for (int i = 1; i <= 5; ++i)
    b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(fraction >> (8 * (i - 1)));
  b[5] = static_cast<std::uint8_t>((b[5] & 0x7Fu) | (negative ? 0x80u : 0u));
  return real48::from_bytes(b);
}

// Exponent and fraction as one 47-bit number: stepping it steps through neighbouring values.
std::uint64_t magnitude_key(real48 x) {
  return (std::uint64_t{x.bytes()[0]} << 39) | (x.word() >> 8 & all_ones);
}
real48 from_key(bool negative, std::int64_t key) {
  constexpr std::int64_t lowest = std::int64_t{1} << 39, highest = (std::int64_t{256} << 39) - 1;
  if (key < lowest) key = lowest;
  if (key > highest) key = highest;
  auto k = static_cast<std::uint64_t>(key);
  return from_fields(negative, static_cast<unsigned>(k >> 39), k & all_ones);
}

// Operands that reach the corners, from one seeded generator per test.
class case_source {
 public:
  explicit case_source(std::uint64_t salt) : rng_(base_seed() ^ (salt * 0x9E3779B97F4A7C15ULL)) {}

  std::uint64_t bits() { return rng_(); }
  unsigned below(unsigned n) { return static_cast<unsigned>(bits() % n); }
  bool coin() { return (bits() >> 63) != 0; }
  int spread(int n) { return static_cast<int>(below(2 * static_cast<unsigned>(n) + 1)) - n; }

  unsigned exponent() {
    static constexpr unsigned corners[] = {1,   2,   3,   40,  41,  127, 128, 129,
                                           130, 160, 167, 168, 169, 254, 255};
    if (coin()) return corners[below(std::size(corners))];
    return 1 + below(255);
  }

  std::uint64_t fraction() {
    switch (below(12)) {
      case 0:
        return 0;
      case 1:
        return all_ones;
      case 2:
        return std::uint64_t{1} << below(39);
      case 3:
        return all_ones ^ (std::uint64_t{1} << below(39));
      case 4:
        return (coin() ? 0x5555555555ULL : 0xAAAAAAAAAAULL) & all_ones;
      case 5:
        return bits() & all_ones & ~((std::uint64_t{1} << below(40)) - 1);  // low zeros
      case 6:
        return (bits() | ((std::uint64_t{1} << below(40)) - 1)) & all_ones;  // low ones
      case 7:
        return below(256);
      case 8:
        return all_ones - below(256);
      default:
        return bits() & all_ones;
    }
  }

  real48 value() { return from_fields(coin(), exponent(), fraction()); }
  real48 value_with_exponent(unsigned e) { return from_fields(coin(), e, fraction()); }
  real48 raw() { return real48::from_word(bits()); }
  // Exponent 0 with anything in the other bytes: a zero.
  real48 junk_zero() { return real48::from_word(bits() << 8); }

  // Pairs for addition, subtraction and comparison.
  std::pair<real48, real48> additive_pair() {
    switch (below(16)) {
      case 0:
      case 1:
      case 2:
        return {value(), value()};
      case 3:
        return {raw(), raw()};
      case 4: {  // equal exponents
        unsigned e = exponent();
        return {value_with_exponent(e), value_with_exponent(e)};
      }
      case 5:
      case 6: {  // alignment distances around the 40 places of the significand
        static constexpr unsigned distances[] = {0,  1,  7,  8,  9,  31, 32, 38,
                                                 39, 40, 41, 42, 47, 48, 49, 60};
        unsigned d = coin() ? distances[below(std::size(distances))] : below(50);
        unsigned low = 1 + below(255 - d);
        real48 a = value_with_exponent(low), b = value_with_exponent(low + d);
        return coin() ? std::pair{a, b} : std::pair{b, a};
      }
      case 7:
      case 8:
      case 9: {  // cancellation: y is -x moved by a few units at some depth, or across a binade
        real48 x = value();
        std::int64_t delta = static_cast<std::int64_t>(below(4)) << below(41);
        if (coin()) delta = -delta;
        auto key = static_cast<std::int64_t>(magnitude_key(x)) + delta;
        return {x, from_key(!x.sign_bit(), key)};
      }
      case 10: {  // cancellation at the lowest exponents: normalisation runs below exponent 1
        real48 x = from_fields(coin(), 1 + below(45), fraction());
        std::int64_t delta = spread(3) * (std::int64_t{1} << below(40));
        return {x, from_key(!x.sign_bit(), static_cast<std::int64_t>(magnitude_key(x)) + delta)};
      }
      case 11: {  // carries into a new exponent: a significand close to 2 plus a same-signed one
        bool negative = coin();
        unsigned e = exponent();
        unsigned d = below(42);
        real48 big = from_fields(negative, e, all_ones - below(1u << below(12)));
        real48 small = from_fields(negative, e > d ? e - d : 1, fraction());
        return coin() ? std::pair{big, small} : std::pair{small, big};
      }
      case 12: {  // overflow pairs at the top exponents
        bool negative = coin();
        return {from_fields(negative, 253 + below(3), all_ones - (bits() & 0xFFFFFF)),
                from_fields(negative ^ (below(8) == 0), 253 + below(3), fraction())};
      }
      case 13: {  // the same value twice, with or without its sign flipped
        real48 x = value();
        return {x, coin() ? x : -x};
      }
      default: {  // zeros, junk in their other bytes
        switch (below(3)) {
          case 0:
            return {junk_zero(), value()};
          case 1:
            return {value(), junk_zero()};
          default:
            return {junk_zero(), junk_zero()};
        }
      }
    }
  }

  // Pairs for multiplication (dividing = false) and division.
  std::pair<real48, real48> multiplicative_pair(bool dividing) {
    switch (below(12)) {
      case 0:
      case 1:
      case 2:
        return {value(), value()};
      case 3:
        return {raw(), raw()};
      case 4:
      case 5:
      case 6: {  // result exponent next to 0 (underflow) or 255 (overflow)
        for (;;) {
          int ex = 1 + static_cast<int>(below(255));
          bool top = coin();
          int ey = dividing ? (top ? ex - 126 : ex + 128) : (top ? 384 - ex : 129 - ex);
          ey += spread(3);
          if (ey < 1 || ey > 255) continue;
          auto [x, y] = significands_near_power_of_two(dividing);
          return {from_fields(x.sign_bit(), static_cast<unsigned>(ex), x.word() >> 8 & all_ones),
                  from_fields(y.sign_bit(), static_cast<unsigned>(ey), y.word() >> 8 & all_ones)};
        }
      }
      case 7:
      case 8:
        return significands_near_power_of_two(dividing);
      case 9: {  // few significant bits: exact products and halfway cases
        auto sparse = [this] {
          return from_fields(coin(), exponent(),
                             bits() & all_ones & ~((std::uint64_t{1} << (19 + below(21))) - 1));
        };
        return {sparse(), sparse()};
      }
      case 10: {
        real48 x = value();
        return {x, coin() ? x : -x};
      }
      default:
        switch (below(3)) {
          case 0:
            return {junk_zero(), value()};
          case 1:
            return {value(), junk_zero()};
          default:
            return {junk_zero(), junk_zero()};
        }
    }
  }

  // A product or quotient of significands close to a power of two, where rounding may carry
  // into a new leading bit and the exponent adjustments meet; exponents around 129.
  std::pair<real48, real48> significands_near_power_of_two(bool dividing) {
    __extension__ using u128 = unsigned __int128;
    std::uint64_t sx = (std::uint64_t{1} << 39) | fraction();
    std::uint64_t sy;
    if (dividing) {
      sy = sx + static_cast<std::uint64_t>(spread(4));
    } else {
      sy = static_cast<std::uint64_t>((u128{1} << 79) / sx) + static_cast<std::uint64_t>(spread(2));
    }
    if (sy < (std::uint64_t{1} << 39) || sy >> 40) sy = sx;
    return {from_fields(coin(), 120 + below(20), sx & all_ones),
            from_fields(coin(), 120 + below(20), sy & all_ones)};
  }

  double finite_double(bool negative, int binary_exponent, std::uint64_t mantissa) {
    return std::bit_cast<double>((std::uint64_t{negative} << 63) |
                                 (static_cast<std::uint64_t>(binary_exponent + 1023) << 52) |
                                 (mantissa & ((std::uint64_t{1} << 52) - 1)));
  }

  double any_double() {
    switch (below(8)) {
      case 0:
        return std::bit_cast<double>(bits());  // NaNs, infinities, subnormals, all
      case 1:
      case 2:
        return finite_double(coin(), -135 + static_cast<int>(below(266)), bits());
      case 3: {  // halfway between two real48 values, or one unit of the double off it
        std::uint64_t m = (bits() & ~std::uint64_t{0x1FFF}) | 0x1000;
        return finite_double(coin(), -130 + static_cast<int>(below(258)),
                             m + static_cast<std::uint64_t>(spread(1)));
      }
      case 4: {  // the ends of the range
        static constexpr int ends[] = {-130, -129, -128, -127, 125, 126, 127, 128};
        static constexpr std::uint64_t patterns[] = {
            0, 0xFFFFFFFFFFFFF, 0xFFFFFFFFFF000, 0xFFFFFFFFFEFFF, 0xFFFFFFFFFF800, 0x1000};
        return finite_double(coin(), ends[below(std::size(ends))],
                             patterns[below(std::size(patterns))]);
      }
      default: {  // a real48 value, or a neighbouring double
        double d = value().to_double();
        for (int steps = spread(2); steps != 0; steps += steps > 0 ? -1 : 1)
          d = std::nextafter(d, steps > 0 ? HUGE_VAL : -HUGE_VAL);
        return d;
      }
    }
  }

  std::int32_t any_int() {
    switch (below(4)) {
      case 0: {
        static constexpr std::int32_t edges[] = {0,
                                                 1,
                                                 -1,
                                                 2,
                                                 -2,
                                                 32767,
                                                 -32768,
                                                 65535,
                                                 std::numeric_limits<std::int32_t>::max(),
                                                 std::numeric_limits<std::int32_t>::min(),
                                                 std::numeric_limits<std::int32_t>::min() + 1};
        return edges[below(std::size(edges))];
      }
      case 1: {  // powers of two and their neighbours
        auto p = static_cast<std::int64_t>(std::uint64_t{1} << below(32)) + spread(1);
        if (coin()) p = -p;
        return static_cast<std::int32_t>(p);
      }
      case 2:
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits()));
      default:  // every bit width alike
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits() >> (32 + below(32))));
    }
  }

  // Operands of round and int_part: the integer range and its ends, fractions around one half.
  real48 rounding_operand() {
    switch (below(6)) {
      case 0:
      case 1:
        return from_fields(coin(), 100 + below(76), fraction());
      case 2:
      case 3: {  // ±(n + j/16), n near the ends of the 32-bit range or of any width
        bool negative = coin();
        std::int64_t n;
        if (coin())
          n = (negative ? 2147483648LL : 2147483647LL) + spread(2);
        else
          n = static_cast<std::int64_t>(bits() >> (31 + below(33)));
        std::int64_t sixteenths = n * 16 + (coin() ? 8 : below(16));  // 8: a halfway case
        if (sixteenths == 0) return real48{};
        if (negative) sixteenths = -sixteenths;
        oracle::outcome r = oracle::from_dyadic(mpz_class(static_cast<long>(sixteenths)), -4);
        return real48::from_bytes(r.bytes);
      }
      case 4:
        return coin() ? junk_zero() : value();
      default:
        return raw();
    }
  }

 private:
  std::mt19937_64 rng_;
};

void check_binary(mismatch_log& log, std::uint64_t index, const char* op, real48 x, real48 y,
                  const console_io::arith_result& got, const oracle::outcome& want) {
  log.check(oracle::same_outcome(as_outcome(got), want), index, [&] {
    return hex(x) + " " + op + " " + hex(y) + ": got " + outcome_text(got) + ", model " +
           outcome_text(want);
  });
}

TEST(Real48Differential, ModelGivesTheStatedResults) {
  // The model itself against the bytes stated for the type, so that it cannot share a fault.
  auto b = [](const char* text) { return testing_support::bytes(text).bytes(); };
  auto bytes_of = [](const oracle::outcome& r) { return hex(real48::from_bytes(r.bytes)); };
  const auto one = b("81 00 00 00 00 00");
  const auto two_m40 = b("59 00 00 00 00 00");
  const auto one_and_half_m41 = b("58 00 00 00 00 40");  // 1.5 * 2^-41
  EXPECT_EQ(bytes_of(oracle::add(one, two_m40)), "81 01 00 00 00 00");
  EXPECT_EQ(bytes_of(oracle::subtract(one, two_m40)), "80 FF FF FF FF 7F");
  EXPECT_EQ(bytes_of(oracle::subtract(one, one_and_half_m41)), "81 00 00 00 00 00");
  EXPECT_EQ(bytes_of(oracle::divide(one, b("82 00 00 00 00 40"))), "7F AB AA AA AA 2A");
  EXPECT_EQ(bytes_of(oracle::divide(one, b("84 00 00 00 00 20"))), "7D CD CC CC CC 4C");
  EXPECT_EQ(bytes_of(oracle::from_int(250000)), "92 00 00 00 24 74");
  EXPECT_EQ(bytes_of(oracle::from_int(std::numeric_limits<std::int32_t>::min())),
            "A0 00 00 00 00 80");
  const auto largest = b("FF FF FF FF FF 7F");
  EXPECT_EQ(oracle::add(largest, largest).error, 205);
  EXPECT_EQ(oracle::multiply(largest, b("82 00 00 00 00 00")).error, 205);
  EXPECT_EQ(bytes_of(oracle::multiply(b("01 00 00 00 00 00"), b("80 00 00 00 00 00"))),
            "00 00 00 00 00 00");
  EXPECT_EQ(oracle::divide(b("00 00 00 00 00 00"), b("00 12 34 56 78 9A")).error, 200);
  EXPECT_EQ(oracle::round_to_int(b("82 00 00 00 00 20")).value, 3);                      // 2.5
  EXPECT_EQ(oracle::round_to_int(b("82 00 00 00 00 A0")).value, -3);                     // -2.5
  EXPECT_EQ(oracle::round_to_int(b("A0 00 00 00 00 00")).error, 207);                    // 2^31
  EXPECT_EQ(bytes_of({oracle::int_part(b("81 00 00 00 00 C0"))}), "81 00 00 00 00 80");  // -1.5
  EXPECT_EQ(oracle::compare(b("00 12 34 56 78 9A"), b("00 00 00 00 00 00")), 0);
  EXPECT_EQ(oracle::compare(b("81 00 00 00 00 80"), b("01 00 00 00 00 00")), -1);
}

TEST(Real48Differential, Addition) {
  case_source source(1);
  mismatch_log log("addition");
  for (std::uint64_t i = 0; i < case_count(); ++i) {
    auto [x, y] = source.additive_pair();
    check_binary(log, i, "+", x, y, console_io::try_add(x, y), oracle::add(x.bytes(), y.bytes()));
  }
}

TEST(Real48Differential, Subtraction) {
  case_source source(2);
  mismatch_log log("subtraction");
  for (std::uint64_t i = 0; i < case_count(); ++i) {
    auto [x, y] = source.additive_pair();
    // The pairs are drawn for addition: flip y's sign half the time so that subtraction meets
    // the cancellations and carries as often.
    if (source.coin()) y = -y;
    check_binary(log, i, "-", x, y, console_io::try_sub(x, y),
                 oracle::subtract(x.bytes(), y.bytes()));
  }
}

TEST(Real48Differential, Multiplication) {
  case_source source(3);
  mismatch_log log("multiplication");
  for (std::uint64_t i = 0; i < case_count(); ++i) {
    auto [x, y] = source.multiplicative_pair(false);
    check_binary(log, i, "*", x, y, console_io::try_mul(x, y),
                 oracle::multiply(x.bytes(), y.bytes()));
  }
}

TEST(Real48Differential, Division) {
  case_source source(4);
  mismatch_log log("division");
  for (std::uint64_t i = 0; i < case_count(); ++i) {
    auto [x, y] = source.multiplicative_pair(true);
    check_binary(log, i, "/", x, y, console_io::try_div(x, y),
                 oracle::divide(x.bytes(), y.bytes()));
  }
}

TEST(Real48Differential, Comparison) {
  case_source source(5);
  mismatch_log log("comparison");
  for (std::uint64_t i = 0; i < case_count(); ++i) {
    real48 x, y;
    if (source.below(4) == 0) {  // neighbours: one unit apart, across binades and zero too
      x = source.value();
      y = from_key(x.sign_bit(), static_cast<std::int64_t>(magnitude_key(x)) + source.spread(1));
      if (source.below(8) == 0) y = source.junk_zero();
    } else {
      std::tie(x, y) = source.additive_pair();
    }
    int want = oracle::compare(x.bytes(), y.bytes());
    auto order = x <=> y;
    int got = order < 0 ? -1 : order > 0 ? 1 : 0;
    bool relations = (x == y) == (want == 0) && (x != y) == (want != 0) && (x < y) == (want < 0) &&
                     (x <= y) == (want <= 0) && (x > y) == (want > 0) && (x >= y) == (want >= 0);
    log.check(got == want && relations, i, [&] {
      return hex(x) + " <=> " + hex(y) + ": got " + std::to_string(got) +
             (relations ? "" : " (relations disagree)") + ", model " + std::to_string(want);
    });
  }
}

TEST(Real48Differential, ToDoubleIsExactAndNearestGivesItBack) {
  case_source source(6);
  mismatch_log log("to_double and back");
  for (std::uint64_t i = 0; i < case_count(); ++i) {
    real48 x = source.coin() ? source.value() : source.raw();
    if (source.below(16) == 0) x = source.junk_zero();
    double d = x.to_double();
    mpq_class exact = oracle::decode(x.bytes()).value();
    console_io::arith_result back = console_io::try_nearest(d);
    // A zero, junk and all, comes back as six zero bytes.
    real48 canonical = x.is_zero() ? real48{} : x;
    log.check(mpq_class(d) == exact && back.error == 0 && back.value.bytes() == canonical.bytes(),
              i, [&] {
                char text[40];
                std::snprintf(text, sizeof text, "%.17g", d);
                return hex(x) + ": to_double " + text + ", nearest gives " + outcome_text(back);
              });
  }
}

TEST(Real48Differential, NearestOfDouble) {
  case_source source(7);
  mismatch_log log("nearest");
  for (std::uint64_t i = 0; i < case_count(); ++i) {
    double d = source.any_double();
    console_io::arith_result got = console_io::try_nearest(d);
    oracle::outcome want = oracle::nearest(d);
    log.check(oracle::same_outcome(as_outcome(got), want), i, [&] {
      char text[64];
      std::snprintf(text, sizeof text, "%a (%.17g)", d, d);
      return std::string("nearest(") + text + "): got " + outcome_text(got) + ", model " +
             outcome_text(want);
    });
  }
}

TEST(Real48Differential, FromInt32) {
  case_source source(8);
  mismatch_log log("conversion from int32");
  for (std::uint64_t i = 0; i < case_count(); ++i) {
    std::int32_t n = source.any_int();
    real48 got(n);
    oracle::outcome want = oracle::from_int(n);
    log.check(want.error == 0 && got.bytes() == want.bytes, i, [&] {
      return std::to_string(n) + ": got " + hex(got) + ", model " + outcome_text(want);
    });
  }
}

TEST(Real48Differential, RoundAndIntPart) {
  case_source source(9);
  mismatch_log rounding("round");
  mismatch_log truncation("int_part");
  for (std::uint64_t i = 0; i < case_count(); ++i) {
    real48 x = source.rounding_operand();
    console_io::round_result got = console_io::try_round(x);
    oracle::round_outcome want = oracle::round_to_int(x.bytes());
    rounding.check(got.error == want.error && (got.error != 0 || got.value == want.value), i, [&] {
      return "round(" + hex(x) + "): got " + std::to_string(got.value) + error_text(got.error) +
             ", model " + std::to_string(want.value) + error_text(want.error);
    });
    real48 part = console_io::int_part(x);
    oracle::bytes_type want_part = oracle::int_part(x.bytes());
    truncation.check(part.bytes() == want_part, i, [&] {
      return "int_part(" + hex(x) + "): got " + hex(part) + ", model " +
             hex(real48::from_bytes(want_part));
    });
  }
}

}  // namespace
