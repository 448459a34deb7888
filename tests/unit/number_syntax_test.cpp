// The syntax of typed integers and reals: tables of tokens against their values or "malformed",
// and randomised tokens against independent oracles (the C library for integers, exact GMP
// rationals for reals).
#include "console_io/number_syntax.hpp"

#include <gmpxx.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>

#include "console_io/decimal_power.hpp"
#include "random_seed.hpp"
#include "real48_oracle.hpp"
#include "test_support.hpp"

namespace {

using console_io::parse_int;
using console_io::parse_real;
using console_io::real48;
using testing_support::hex;

// ---------------------------------------------------------------------------------------------
// Integers

TEST(NumberSyntaxInt, Values) {
  struct row {
    std::string_view token;
    std::int32_t value;
  } rows[] = {
      {"42", 42},
      {"+42", 42},
      {"-42", -42},
      {"0", 0},
      {"-0", 0},
      {"007", 7},
      {"$2A", 42},
      {"$2a", 42},
      {"+$2A", 42},
      {"-$10", -16},
      {"$FFFFFFFF", -1},
      {"-$FFFFFFFF", 1},
      {"$7FFFFFFF", 2147483647},
      {"$80000000", -2147483647 - 1},
      {"-$80000000", -2147483647 - 1},  // negation in 32 bits leaves -2^31 as it is
      {"$000000000FFFFFFFF", -1},       // leading zeros do not count against the 32 bits
      {"$0000000000000000000000000000000", 0},
      {"$0", 0},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"+2147483647", 2147483647},
      {"70000", 70000},
      {"00000000000000000000000000000000", 0},  // 32 zeros, the longest token of a read
      {"000000000000000000000000000002147483647", 2147483647},
  };
  for (const auto& r : rows) {
    auto v = parse_int(r.token);
    ASSERT_TRUE(v.has_value()) << r.token;
    EXPECT_EQ(*v, r.value) << r.token;
  }
}

TEST(NumberSyntaxInt, Malformed) {
  // Sign or "$" without digits; bytes outside the syntax, a Cyrillic letter of code page 866
  // among them; values beyond 32 bits.
  const std::string_view tokens[] = {
      "",           "+",           "-",           "$",           "+$",
      "-$",         "1.5",         "5x",          "x5",          "1e3",
      "++1",        "+-1",         "-+1",         "$-1",         "$+1",
      "1$",         "$$1",         "$G",          "$1g",         " 1",
      "1 ",         "0x10",        "4,2",         "\xA0",        "1\xEF",
      "\xFF",       "2147483648",  "-2147483649", "+2147483648", "99999999999999999999",
      "$100000000", "-$100000000", "$123456789"};
  for (auto t : tokens) EXPECT_FALSE(parse_int(t).has_value()) << '"' << t << '"';
}

// A random integer token: sign, then decimal digits or "$" and hexadecimal digits, leading zeros
// now and then, sometimes spoiled by a byte that no syntax allows.
std::string random_int_token(std::mt19937_64& rng, bool& spoiled) {
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<std::uint64_t>(n)); };
  static constexpr char hex_digits[] = "0123456789ABCDEFabcdef";
  static constexpr char junk[] = {',', 'x', '!', '/', ':', '.', 'G', '\xA0', '\xEF', '\xFF'};
  std::string t;
  switch (pick(4)) {
    case 0:
      t += '+';
      break;
    case 1:
      t += '-';
      break;
    default:
      break;
  }
  const bool is_hex = pick(3) == 0;
  if (is_hex) t += '$';
  int zeros = pick(4) == 0 ? pick(12) : 0;
  t.append(static_cast<std::size_t>(zeros), '0');
  int n = 1 + pick(is_hex ? 10 : 12);
  for (int i = 0; i < n; ++i)
    t += is_hex ? hex_digits[pick(22)] : static_cast<char>('0' + pick(10));
  spoiled = pick(10) == 0;
  if (spoiled)
    t.insert(static_cast<std::size_t>(pick(static_cast<int>(t.size()) + 1)), 1, junk[pick(10)]);
  return t;
}

// What the C library reads from a well-formed integer token, by the same range rules.
std::optional<std::int32_t> library_int(const std::string& t) {
  std::size_t at = 0;
  bool negative = false;
  if (t[at] == '+' || t[at] == '-') negative = t[at++] == '-';
  errno = 0;
  char* end = nullptr;
  if (t[at] == '$') {
    unsigned long long bits = std::strtoull(t.c_str() + at + 1, &end, 16);
    if (errno == ERANGE || bits > 0xFFFFFFFFull) return std::nullopt;
    auto v = static_cast<std::uint32_t>(bits);
    return static_cast<std::int32_t>(negative ? 0u - v : v);
  }
  long long v = std::strtoll(t.c_str(), &end, 10);
  if (errno == ERANGE || v < -2147483648LL || v > 2147483647LL) return std::nullopt;
  return static_cast<std::int32_t>(v);
}

TEST(NumberSyntaxInt, AgreesWithTheCLibrary) {
  SCOPED_TRACE(testing_support::seed_text());
  std::mt19937_64 rng = testing_support::generator("NumberSyntaxInt.AgreesWithTheCLibrary");
  for (int n = 0; n < 200000; ++n) {
    bool spoiled = false;
    std::string t = random_int_token(rng, spoiled);
    auto expected = spoiled ? std::nullopt : library_int(t);
    auto got = parse_int(t);
    ASSERT_EQ(got.has_value(), expected.has_value()) << '"' << t << '"';
    if (got) {
      ASSERT_EQ(*got, *expected) << '"' << t << '"';
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Reals: tables

std::string bytes_of(const std::optional<real48>& v) {
  return v ? hex(*v) : "malformed";
}

real48 quotient(real48 x, real48 y) {
  return console_io::try_div(x, y).value;
}

TEST(NumberSyntaxReal, Values) {
  using console_io::power_of_ten;
  struct row {
    std::string_view token;
    std::string bytes;
  } rows[] = {
      {"5", hex(real48(5))},
      {"5.", hex(real48(5))},
      {"+5.000", hex(real48(5))},
      {".5", "80 00 00 00 00 00"},
      {"5e3", hex(real48(5000))},
      {"5E+03", hex(real48(5000))},
      {"5E+0000000000000000000003", hex(real48(5000))},
      {"-.5e-1", "7C CD CC CC CC CC"},  // -(5 / 100)
      {".", "00 00 00 00 00 00"},
      {"+.", "00 00 00 00 00 00"},
      {"-.", "00 00 00 00 00 00"},
      {"-0", "00 00 00 00 00 00"},  // never a negative zero
      {"-0.000e5", "00 00 00 00 00 00"},
      {".E7", "00 00 00 00 00 00"},
      {"1E$A", hex(real48(100000) * 100000)},  // 1E10
      {"1E$a", "A2 00 00 F9 02 15"},
      {"1E-$1", hex(quotient(real48(1), real48(10)))},
      {"1E$FFFFFFFF", hex(quotient(real48(1), real48(10)))},  // the exponent is -1
      {"0.1", "7D CD CC CC CC 4C"},
      {"0.1", hex(quotient(real48(1), real48(10)))},
      {"1.25E-7", hex(quotient(real48(125), power_of_ten(9)))},
      {"1.25E-7", "6A AF 05 BD 37 06"},
      {"-1.5", "81 00 00 00 00 C0"},
      {"1.7E38", "FF 67 3C 9E C9 7F"},
      {"1E38", hex(power_of_ten(38))},
      {"1.7014118346E38", "FF FE FF FF FF 7F"},  // within the range, a hair under the largest
      {"1E-38", "02 53 ED DC C7 59"},
      {"1E-36", "09 69 99 24 24 2A"},  // the last scale that needs a single division
      {"1E-37", "06 54 14 EA 1C 08"},  // first divided by 10^36, then by 10
      {"3E-39", "01 FF 27 1E AB 02"},  // the smallest exponent byte
      {"2.9E-39", "00 00 00 00 00 00"},
      {"1E-39", "00 00 00 00 00 00"},
      {"1E-40", "00 00 00 00 00 00"},
      {"1E-63", "00 00 00 00 00 00"},
      {"-1E-63", "00 00 00 00 00 00"},
      {"1E-$3F", "00 00 00 00 00 00"},
      {"100000000000000000000000000000E-63", "10 DB 97 3C EC 04"},  // 1E29 / 10^36 / 10^27
      // Twelve digits stay below 2^40 and are exact; a thirteenth is rounded twice, once in the
      // product by 10 and once in the sum, and may end away from the nearest value.
      {"999999999999", hex(real48(999999999) * 1000 + 999)},
      {"1099511627775", "A8 FF FF FF FF 7F"},  // 2^40 - 1, still exact
      {"1099511627777", "A9 01 00 00 00 00"},  // 2^40 + 1, halfway: away from zero
      {"7677177748507", "AB 84 7B 6E 6F 5F"},  // 7677177748512; the nearest is ...504
      {"7677177748507.", "AB 84 7B 6E 6F 5F"},
      {"767717774850.7E1", "AB 84 7B 6E 6F 5F"},
  };
  for (const auto& r : rows) EXPECT_EQ(bytes_of(parse_real(r.token)), r.bytes) << r.token;
}

TEST(NumberSyntaxReal, Malformed) {
  const std::string_view syntax[] = {"",     "+",   "-",     "e3",   "E3",    "+e3",   "1e",
                                     "1e+",  "1e-", "1E$",   "1E+$", "5,5",   "1.5.",  "..",
                                     "1..5", "5x",  "1E1.5", "1E5x", "1EE5",  "1E3E3", "$10",
                                     "1$",   " 1",  "1 ",    "\xA0", "1\xA0", "1.\xEF"};
  for (auto t : syntax) EXPECT_EQ(bytes_of(parse_real(t)), "malformed") << '"' << t << '"';
  // Exponents beyond -63..63, then scales beyond -38..38 ("0E39": the scale, not the value).
  const std::string_view scale[] = {"1E64", "1E-64",  "1E$40", "1E-$40", "1E99999999999",
                                    "1E63", "1E+$3F", "1E39",  "0E39"};
  for (auto t : scale) EXPECT_EQ(bytes_of(parse_real(t)), "malformed") << '"' << t << '"';
  // Values beyond the range, in the last product or already in the accumulation of the digits.
  const std::string too_large[] = {"1.8E38", "10E38", "17014118347E28",
                                   std::string(40, '1') + "E-63"};
  for (const auto& t : too_large) EXPECT_EQ(bytes_of(parse_real(t)), "malformed") << t;
}

TEST(NumberSyntaxReal, FractionDigitsWithinTheScale) {
  // "1E-63" reaches -63 by its exponent; leading fraction zeros count toward the scale in the
  // same way, and the 36 taken by the first division must leave at most 38.
  std::string t = "0.";
  t.append(73, '0');
  EXPECT_EQ(bytes_of(parse_real(t + "1")), "00 00 00 00 00 00");      // scale -74
  EXPECT_EQ(bytes_of(parse_real(t + "01")), "malformed");             // scale -75
  EXPECT_EQ(bytes_of(parse_real(t + "01E38")), "06 54 14 EA 1C 08");  // scale -37: 1E-37
  EXPECT_EQ(bytes_of(parse_real(t + "1E38")), "09 69 99 24 24 2A");   // scale -36: 1E-36
}

// ---------------------------------------------------------------------------------------------
// Reals: an exact oracle

// The shared exact model (real48_oracle.hpp): every operation formed in exact arithmetic and
// rounded to 40 significant bits, halves away from zero, and its powers of ten.
namespace oracle = real48_oracle;

TEST(NumberSyntaxReal, PowersOfTenAgreeWithTheOracle) {
  for (int m = 0; m <= console_io::max_power_of_ten; ++m)
    EXPECT_EQ(hex(console_io::power_of_ten(m)), hex(real48::from_bytes(oracle::power_of_ten(m))))
        << m;
}

// The value of a real token given by its parts, by the oracle's arithmetic.
struct real_parts {
  std::string digits;  // every mantissa digit in order
  long fraction_digits = 0;
  long exponent = 0;  // already within -63..63
  bool negative = false;
};

std::optional<real48> oracle_real(const real_parts& p) {
  const oracle::bytes_type ten = oracle::from_int(10).bytes;
  oracle::bytes_type acc{};
  for (char c : p.digits) {
    const oracle::outcome tenfold = oracle::multiply(acc, ten);
    if (tenfold.error != 0) return std::nullopt;
    const oracle::outcome s = oracle::add(tenfold.bytes, oracle::from_int(c - '0').bytes);
    if (s.error != 0) return std::nullopt;
    acc = s.bytes;
  }
  long s = p.exponent - p.fraction_digits;
  if (s < -36) {
    acc = oracle::divide(acc, oracle::power_of_ten(36)).bytes;
    s += 36;
  }
  if (s < -38 || s > 38) return std::nullopt;
  const oracle::outcome r = s >= 0
                                ? oracle::multiply(acc, oracle::power_of_ten(static_cast<int>(s)))
                                : oracle::divide(acc, oracle::power_of_ten(static_cast<int>(-s)));
  if (r.error != 0) return std::nullopt;
  const real48 v = real48::from_bytes(r.bytes);
  return p.negative ? -v : v;
}

// A random real token and its parts: a sign, up to 12 integer and 10 fraction digits, an
// exponent written in decimal or hexadecimal, in or out of -63..63.
std::string random_real_token(std::mt19937_64& rng, real_parts& p, bool& in_range) {
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<std::uint64_t>(n)); };
  static constexpr char hex_upper[] = "0123456789ABCDEF";
  std::string t;
  switch (pick(3)) {
    case 0:
      t += '+';
      break;
    case 1:
      t += '-';
      p.negative = true;
      break;
    default:
      break;
  }
  int integer_digits = pick(13), fraction_digits = pick(11);
  bool point = fraction_digits > 0 || integer_digits == 0 || pick(4) == 0;
  auto digit = [&](int i) {
    // Runs of zeros and nines make the carries and exact cases more frequent.
    char c = static_cast<char>('0' + pick(10));
    if (pick(6) == 0) c = (i % 2) ? '9' : '0';
    t += c;
    p.digits += c;
  };
  for (int i = 0; i < integer_digits; ++i) digit(i);
  if (point) t += '.';
  for (int i = 0; i < fraction_digits; ++i) digit(i);
  p.fraction_digits = fraction_digits;
  in_range = true;
  if (pick(4) != 0) {
    t += pick(2) ? 'E' : 'e';
    long e = pick(141) - 70;
    in_range = e >= -63 && e <= 63;
    p.exponent = e;
    if (pick(4) == 0) {
      // Hexadecimal, either as a signed magnitude or as the 32 bits of its two's complement.
      std::uint32_t bits = static_cast<std::uint32_t>(e);
      if (e < 0 && pick(2) == 0) {
        t += '-';
        bits = static_cast<std::uint32_t>(-e);
      }
      t += '$';
      char text[9];
      int n = 0;
      do {
        text[n++] = hex_upper[bits & 15];
        bits >>= 4;
      } while (bits != 0);
      while (n > 0) t += text[--n];
    } else {
      if (e < 0)
        t += '-';
      else if (pick(3) == 0)
        t += '+';
      if (pick(4) == 0) t += '0';
      t += std::to_string(e < 0 ? -e : e);
    }
  }
  return t;
}

TEST(NumberSyntaxReal, AgreesWithExactRationals) {
  SCOPED_TRACE(testing_support::seed_text());
  std::mt19937_64 rng = testing_support::generator("NumberSyntaxReal.AgreesWithExactRationals");
  static constexpr char junk[] = {',', 'x', '!', '/', ':', '\xA0', '\xEF', '\xFF'};
  int accepted = 0, zeros = 0, too_large = 0;
  for (int n = 0; n < 30000; ++n) {
    real_parts p;
    bool in_range = true;
    std::string t = random_real_token(rng, p, in_range);
    std::optional<real48> expected = in_range ? oracle_real(p) : std::nullopt;
    if (rng() % 12 == 0) {
      t.insert(static_cast<std::size_t>(rng() % (t.size() + 1)), 1, junk[rng() % 8]);
      expected = std::nullopt;
    } else if (in_range && !expected) {
      ++too_large;
    }
    auto got = parse_real(t);
    ASSERT_EQ(bytes_of(got), bytes_of(expected)) << '"' << t << '"';
    if (got) {
      ++accepted;
      zeros += got->is_zero();
    }
  }
  // The tokens must reach every outcome for the comparison to mean something.
  EXPECT_GT(accepted, 10000);
  EXPECT_GT(zeros, 1000);
  EXPECT_GT(too_large, 1000);
}

}  // namespace
