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
  const std::uint64_t seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937_64 rng(seed);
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

// A real48 value held exactly as a rational, every operation formed in exact arithmetic and
// rounded by round40() to 40 significant bits, halves away from zero.
struct exact48 {
  mpq_class value;  // 0 or a value that a real48 holds exactly
  bool overflow = false;
};

// floor(log2 |q|) for q != 0.
long floor_log2(const mpq_class& q) {
  mpz_class n = abs(q.get_num()), d = q.get_den();
  long k = static_cast<long>(mpz_sizeinbase(n.get_mpz_t(), 2)) -
           static_cast<long>(mpz_sizeinbase(d.get_mpz_t(), 2));
  // n / d lies in [2^(k-1), 2^(k+1)); settle which side of 2^k.
  mpz_class lhs = n, rhs = d;
  if (k >= 0)
    rhs <<= static_cast<mp_bitcnt_t>(k);
  else
    lhs <<= static_cast<mp_bitcnt_t>(-k);
  return lhs >= rhs ? k : k - 1;
}

mpq_class pow2(long k) {
  mpq_class r = 1;
  if (k >= 0)
    mpq_mul_2exp(r.get_mpq_t(), r.get_mpq_t(), static_cast<mp_bitcnt_t>(k));
  else
    mpq_div_2exp(r.get_mpq_t(), r.get_mpq_t(), static_cast<mp_bitcnt_t>(-k));
  return r;
}

mpz_class floor_of(const mpq_class& q) {
  mpz_class r;
  mpz_fdiv_q(r.get_mpz_t(), q.get_num_mpz_t(), q.get_den_mpz_t());
  return r;
}

exact48 round40(const mpq_class& q) {
  if (q == 0) return {};
  mpq_class a = abs(q);
  long k = floor_log2(a);
  mpz_class sig = floor_of(a * pow2(39 - k) + mpq_class(1, 2));
  if (sig == mpz_class(1) << 40) {
    sig >>= 1;
    ++k;
  }
  if (k + 129 > 255) return {0, true};
  if (k + 129 <= 0) return {};
  mpq_class r = mpq_class(sig) * pow2(k - 39);
  return {q < 0 ? mpq_class(-r) : r};
}

// The sum of two non-negative values: the one of smaller magnitude is first cut to the grid of
// the 48-bit working form of the other (8 bits below its last bit), then the sum is rounded.
exact48 sum(const mpq_class& x, const mpq_class& y) {
  if (y == 0) return {x};
  if (x == 0) return {y};
  mpq_class a = x, b = y;
  if (floor_log2(a) > floor_log2(b)) std::swap(a, b);
  long kb = floor_log2(b);
  if (kb - floor_log2(a) > 40) return {b};
  mpq_class unit = pow2(kb - 47);
  mpq_class cut = mpq_class(floor_of(a / unit)) * unit;
  return round40(cut + b);
}

// The powers of ten rebuilt: 10^(4j) rounded to nearest, then products by 10, each rounded.
mpq_class oracle_power_of_ten(int m) {
  mpz_class p;
  mpz_ui_pow_ui(p.get_mpz_t(), 10, static_cast<unsigned long>(4 * (m / 4)));
  mpq_class r = round40(mpq_class(p)).value;
  for (int i = 0; i < m % 4; ++i) r = round40(r * 10).value;
  return r;
}

real48 to_real48(const mpq_class& v) {
  if (v == 0) return real48();
  mpq_class a = abs(v);
  long k = floor_log2(a);
  mpz_class sig = floor_of(a * pow2(39 - k));
  mpz_class fraction = sig - (mpz_class(1) << 39);
  static_assert(sizeof(unsigned long) == 8, "a 39-bit fraction fits one limb");
  return real48::from_fields(v < 0, static_cast<unsigned>(k + 129), fraction.get_ui());
}

TEST(NumberSyntaxReal, PowersOfTenAgreeWithTheOracle) {
  for (int m = 0; m <= console_io::max_power_of_ten; ++m)
    EXPECT_EQ(hex(console_io::power_of_ten(m)), hex(to_real48(oracle_power_of_ten(m)))) << m;
}

// The value of a real token given by its parts, by the oracle's arithmetic.
struct real_parts {
  std::string digits;  // every mantissa digit in order
  long fraction_digits = 0;
  long exponent = 0;  // already within -63..63
  bool negative = false;
};

std::optional<real48> oracle_real(const real_parts& p, const mpq_class (&powers)[39]) {
  mpq_class acc = 0;
  for (char c : p.digits) {
    exact48 tenfold = round40(acc * 10);
    if (tenfold.overflow) return std::nullopt;
    exact48 s = sum(tenfold.value, c - '0');
    if (s.overflow) return std::nullopt;
    acc = s.value;
  }
  long s = p.exponent - p.fraction_digits;
  if (s < -36) {
    acc = round40(acc / powers[36]).value;
    s += 36;
  }
  if (s < -38 || s > 38) return std::nullopt;
  exact48 r = s >= 0 ? round40(acc * powers[s]) : round40(acc / powers[-s]);
  if (r.overflow) return std::nullopt;
  return to_real48(p.negative ? mpq_class(-r.value) : r.value);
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
  mpq_class powers[39];
  for (int m = 0; m <= 38; ++m) powers[m] = oracle_power_of_ten(m);

  const std::uint64_t seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937_64 rng(seed);
  static constexpr char junk[] = {',', 'x', '!', '/', ':', '\xA0', '\xEF', '\xFF'};
  int accepted = 0, zeros = 0, too_large = 0;
  for (int n = 0; n < 30000; ++n) {
    real_parts p;
    bool in_range = true;
    std::string t = random_real_token(rng, p, in_range);
    std::optional<real48> expected = in_range ? oracle_real(p, powers) : std::nullopt;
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
