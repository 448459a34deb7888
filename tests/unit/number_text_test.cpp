// Exact texts of the written forms of reals, integers, texts and characters.
#include "console_io/number_text.hpp"

#include <gmpxx.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "console_io/decimal_power.hpp"
#include "console_io/real48.hpp"
#include "random_seed.hpp"
#include "real48_oracle.hpp"
#include "test_support.hpp"

namespace {

using console_io::real48;
using console_io::write_char_text;
using console_io::write_int_text;
using console_io::write_real_text;
using console_io::write_str_text;
using testing_support::bytes;

// Rounds a double literal to the closest real48, so the expected texts below are those of the
// stored value, which may differ from the literal: 1E18 is stored as 9.999999999997379E17.
real48 near(double x) {
  return real48::nearest(x);
}

// The bytes run exponent first, then the fraction from its low byte up, with the sign in the top
// bit of the last byte. Exponent 255 with a full fraction and a clear sign bit is about 1.7E38.
const real48 largest = bytes("FF FF FF FF FF 7F");
// Exponent 1 with a zero fraction is 2^-128. Exponent 0 would make the value a zero.
const real48 smallest = bytes("01 00 00 00 00 00");
const real48 third = real48(1) / real48(3);
const real48 two_thirds = real48(2) / real48(3);

struct real_case {
  real48 value;
  std::int16_t width;
  // A negative count selects the scientific form, and its size does not matter: -7 acts like -1.
  std::int16_t decimals;
  std::string text;
};

// Checks each case twice: the padded text, then the bare item against the tail of that text. In
// the scientific form the blank standing for a plus sign belongs to the item, not to the padding.
void expect_texts(const std::vector<real_case>& cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(write_real_text(c.value, c.width, c.decimals), c.text)
        << testing::PrintToString(c.value) << " width " << c.width << " decimals " << c.decimals;
    // The item itself carries no blanks of its field.
    auto item = console_io::real_text(c.value, c.width, c.decimals);
    EXPECT_EQ(std::string(item.view()), c.text.substr(c.text.size() - item.size));
  }
}

TEST(WriteReal, BothFormsAndZero) {
  expect_texts({
      {console_io::pi, 17, -1, " 3.1415926536E+00"},
      {near(-0.5), 7, 3, " -0.500"},
      {near(1E-10), 7, 3, "  0.000"},
      {near(1E-10), 17, -1, " 1.0000000000E-10"},
      {near(123456.789), 9, 5, "123456.78900"},
      {real48(0), 17, -1, " 0.0000000000E+00"},
      {real48(0), 7, 3, "  0.000"},
      {third, 17, -1, " 3.3333333333E-01"},
      {-two_thirds, 17, -1, "-6.6666666667E-01"},
      {two_thirds, 7, 3, "  0.667"},
      {near(0.125), 9, 5, "  0.12500"},
      {near(-0.125), 9, 5, " -0.12500"},
  });
}

// The sign follows the stored value, not the digits left after rounding, so -0.4 without decimals
// is "-0".
TEST(WriteReal, NegativeShownAsZeroKeepsItsSign) {
  expect_texts({
      {near(-0.0001), 7, 3, " -0.000"},
      {near(-0.4), 0, 0, "-0"},
      {near(-1E-30), 0, 2, "-0.00"},
      {-smallest, 9, 5, " -0.00000"},
  });
}

TEST(WriteReal, WiderThanTheField) {
  expect_texts({
      {near(1234.567), 7, 3, "1234.567"},
      {near(-1234.567), 5, 3, "-1234.567"},
  });
}

// The digit after the last one shown decides, with halves going away from zero. 0.0005 has the
// digits 499999999999 with k = -4, so three decimals keep no digit at all and the leading 4 rounds
// down to 0.000.
TEST(WriteReal, HalfwayDecimalsDecidedByTheStoredDigits) {
  expect_texts({
      {near(0.0015), 7, 3, "  0.002"},
      {near(0.0025), 7, 3, "  0.003"},
      {near(0.0005), 7, 3, "  0.000"},  // 0.00049999999999972
  });
}

// A carry through a run of nines adds an integer digit: -9.96 with one decimal keeps 99, the next
// digit 6 makes it 100, and the text is "-10.0".
TEST(WriteReal, Carries) {
  expect_texts({
      {near(99.999), 7, 2, " 100.00"},
      {near(0.99995), 5, 3, "1.000"},
      {near(9.9999999999996), 17, -1, " 1.0000000000E+01"},
      {near(0.6), 0, 0, "1"},
      {near(2.5), 0, 0, "3"},
      {near(0.05), 0, 1, "0.1"},
      {near(-9.96), 0, 1, "-10.0"},
  });
}

TEST(WriteReal, NoDecimals) {
  expect_texts({
      {near(0.6), 0, 0, "1"},
      {near(0.4), 0, 0, "0"},
      {near(2.5), 0, 0, "3"},
      {near(12.5), 3, 0, " 13"},
      {near(-12.5), 3, 0, "-13"},
      {near(0.05), 0, 1, "0.1"},
      {near(0.000123456), 0, 9, "0.000123456"},
  });
}

// The form shows width - 6 digits, held between 2 and 11. Width 10 gives 4 digits, widths 5 and -3
// still give 2 and overrun the field, and width 25 gives 11 digits behind 8 blanks of padding.
TEST(WriteReal, ScientificWidths) {
  expect_texts({
      {console_io::pi, 8, -1, " 3.1E+00"},
      {console_io::pi, 10, -1, " 3.142E+00"},
      {console_io::pi, 5, -1, " 3.1E+00"},
      {console_io::pi, -3, -1, " 3.1E+00"},
      {console_io::pi, 25, -1, "         3.1415926536E+00"},
      {-console_io::pi, 12, -7, "-3.14159E+00"},
  });
}

// Decimals stop at 11 and significant digits at 11, with zeros filling the places after them. Pi
// with 15 decimals therefore ends in 60: ten decimals come from the value and the last is filler.
TEST(WriteReal, LimitsOfDigits) {
  expect_texts({
      {console_io::pi, 0, 15, "3.14159265360"},
      {near(123456789012.0), 0, 0, "123456789010"},
      {near(1E38), 7, 3, std::string("1").append(38, '0').append(".000")},
  });
  EXPECT_EQ(write_real_text(near(1E38), 7, 3).size(), 43u);
  // The widest fixed text: a sign, 39 integer digits, a point and 11 decimals.
  EXPECT_EQ(write_real_text(-largest, 0, 32767),
            "-170141183460" + std::string(27, '0') + "." + std::string(11, '0'));
}

TEST(WriteReal, RangeEnds) {
  EXPECT_EQ(near(1E18).to_double(), 9.999999999997379E17);
  expect_texts({
      {largest, 17, -1, " 1.7014118346E+38"},
      {-largest, 17, -1, "-1.7014118346E+38"},
      {smallest, 17, -1, " 2.9387358771E-39"},
      {near(1E18), 17, -1, " 1.0000000000E+18"},
      {smallest, 0, 11, "0.00000000000"},
  });
}

// The twelve digits are truncated, not rounded: pi continues 3.141592653589, yet its last digit
// here is 8. The sign is dropped, and zero gives all zeros with k = 0.
TEST(DecimalDigits, DigitsOfTheScaledValue) {
  struct row {
    real48 value;
    const char* digits;
    int k;
  } rows[] = {
      {real48(0), "000000000000", 0},     {real48(1), "100000000000", 0},
      {real48(-1), "100000000000", 0},    {console_io::pi, "314159265358", 0},
      {near(1E18), "100000000000", 18},  // 9.999999999997379E17, whose s rounds to 1
      {near(0.0005), "499999999999", -4}, {third, "333333333333", -1},
      {smallest, "293873587705", -39},  // s < 1 after scaling by 10^38: one decade more
      {largest, "170141183460", 38},      {near(1E38), "100000000000", 38},
  };
  for (const auto& r : rows) {
    auto form = console_io::decimal_digits(r.value);
    std::string digits;
    for (auto d : form.digits) digits += static_cast<char>('0' + d);
    EXPECT_EQ(digits, r.digits) << testing::PrintToString(r.value);
    EXPECT_EQ(form.k, r.k) << testing::PrintToString(r.value);
  }
}

// The lowest int32 is included because its magnitude, 2147483648, does not fit the type.
TEST(WriteInt, Texts) {
  struct row {
    std::int32_t value;
    std::int16_t width;
    const char* text;
  } rows[] = {
      {42, 5, "   42"},
      {-7, 0, "-7"},
      {12345, 2, "12345"},
      {0, 2, " 0"},
      {-1, 3, " -1"},
      {-2147483648, 0, "-2147483648"},
      {2147483647, 0, "2147483647"},
      {0, 0, "0"},
      {5, -4, "5"},
  };
  for (const auto& r : rows) EXPECT_EQ(write_int_text(r.value, r.width), r.text) << r.value;
}

TEST(WriteStrAndChar, Padding) {
  EXPECT_EQ(write_str_text("K=", 5), "   K=");
  EXPECT_EQ(write_str_text("", 3), "   ");
  EXPECT_EQ(write_str_text("K=", 1), "K=");
  EXPECT_EQ(write_str_text("K=", -5), "K=");
  EXPECT_EQ(write_char_text('=', 3), "  =");
  EXPECT_EQ(write_char_text('=', 0), "=");
  // A byte of code page 866 passes unchanged.
  EXPECT_EQ(write_char_text('\xA0', 2), " \xA0");
}

// A field narrower than its text must give 0, not a negative or wrapped difference: width 2 with
// length 3 pads nothing.
TEST(FieldPadding, NeverCuts) {
  EXPECT_EQ(console_io::field_padding(0, 3), 0u);
  EXPECT_EQ(console_io::field_padding(-1, 3), 0u);
  EXPECT_EQ(console_io::field_padding(3, 3), 0u);
  EXPECT_EQ(console_io::field_padding(2, 3), 0u);
  EXPECT_EQ(console_io::field_padding(32767, 0), 32767u);
}

// The oracle below works from the exact decimal expansion of the scaled value, by GMP, and rounds
// the value rather than a digit string.

namespace oracle = real48_oracle;

// The power must not be negative, since the cast would turn it into a huge one. Callers choose
// between multiplying and dividing to keep to this.
mpz_class ten_to(long m) {
  return oracle::ten_to(static_cast<unsigned long>(m));
}

// The scaled value s of |x| and its decade k, each by the rounded operations that define them
// (those of the shared exact model, with its powers of ten), with k's floor taken by integer
// division adjusted toward minus infinity.
struct scaled_value {
  real48 s;
  int k;
};
scaled_value scale(real48 x) {
  // 77/256 is close to log10(2), so this estimates the decade from the binary exponent alone. For
  // 1.0 the exponent is 129, n is 82 and k is 0.
  const int n = (static_cast<int>(x.exponent()) - 128) * 77 + 5;
  int k = n / 256;
  if (n % 256 != 0 && n < 0) --k;
  // Exponent 1 gives n = -9774 and a floor of -39, but 10^39 is beyond the largest real48. Scaling
  // by 10^38 leaves s below 1, and the step below supplies the missing decade.
  if (k == -39) k = -38;
  const oracle::bytes_type m = oracle::absolute(x.bytes());
  oracle::bytes_type s = k <= 0 ? oracle::multiply(m, oracle::power_of_ten(-k)).bytes
                                : oracle::divide(m, oracle::power_of_ten(k)).bytes;
  // The estimate can be one decade too high: 0.5 has exponent 128, so n = 5 and k = 0, and s = 0.5
  // becomes 5 with k = -1.
  if (oracle::compare(s, oracle::from_int(1).bytes) < 0) {
    s = oracle::multiply(s, oracle::from_int(10).bytes).bytes;
    --k;
  }
  return {real48::from_bytes(s), k};
}

// floor(s * 10^11): the twelve digits d1..d12 of s as one integer.
mpz_class twelve_digits(real48 s) {
  mpz_class v{mpz_class(std::to_string(s.significand())) * ten_to(11)};
  // The significand is a 40-bit integer worth 2^(exponent - 168) per unit. With s in [1, 10) the
  // exponent is 129 to 132, so the shift is 39 to 36 places; s = 1 gives exactly 10^11.
  mpz_fdiv_q_2exp(v.get_mpz_t(), v.get_mpz_t(), 168 - s.exponent());
  return v;
}

// A value rounded half up to the multiple of 10^drop below it, from its integer form.
mpz_class round_away(const mpz_class& v, long drop) {
  if (drop <= 0) return v * ten_to(-drop);
  mpz_class q = v / ten_to(drop);
  if ((v / ten_to(drop - 1)) % 10 >= 5) ++q;
  return q;
}

// Builds the item without padding. x must not be zero, because the scaling has no decade for it;
// random_value keeps to that.
std::string oracle_text(real48 x, int width, int decimals) {
  const scaled_value sv = scale(x);
  const mpz_class digits = twelve_digits(sv.s);  // |x| ~ digits * 10^(k - 11)
  int k = sv.k;
  const std::string sign = x.is_negative() ? "-" : "";
  if (decimals < 0) {
    const int n = std::clamp(width - 6, 2, 11);
    mpz_class kept = round_away(digits, 12 - n);
    // Rounding can spill into one digit too many: 999500000000 with n = 3 gives 1000, which
    // becomes 100 with k raised by one.
    if (kept == ten_to(n)) {
      kept = ten_to(n - 1);
      ++k;
    }
    std::string d = kept.get_str();
    char text[32];
    std::snprintf(text, sizeof text, "%c%c.%sE%c%02d", x.is_negative() ? '-' : ' ', d[0],
                  d.c_str() + 1, k < 0 ? '-' : '+', k < 0 ? -k : k);
    return text;
  }
  // The fixed form: the value in units of its last decimal, rounded at the eleventh significant
  // digit when the decimals reach further.
  const int d = std::min(decimals, 11);
  // Significant digits down to the last decimal. 1234.567 with 3 decimals has k = 3 and keeps 7,
  // giving units = 1234567, split below into 1234 and 567.
  const int kept = std::min(d + k + 1, 11);
  mpz_class units = 0;
  // With kept = 0 the leading digit still decides, so 0.6 without decimals gives 1. Below 0 the
  // value is under a tenth of the last place and stays 0. The final power restores places cut by
  // the limit of 11.
  if (kept >= 0) units = round_away(digits, 12 - kept) * ten_to(d + k + 1 - kept);
  const mpz_class one = ten_to(d);
  std::string text = sign;
  text += mpz_class(units / one).get_str();
  if (d > 0) {
    const std::string fraction = mpz_class(units % one).get_str();
    // The remainder loses its leading zeros as an integer: 1005 units with 3 decimals leave "5",
    // padded to "005".
    text.append(".").append(static_cast<std::size_t>(d) - fraction.size(), '0').append(fraction);
  }
  return text;
}

// A real48 from random bytes, or near a decimal halfway case with a run of nines (9.5, 9.995E-7,
// 9.99999999995E+20 ...), where the carries happen.
real48 random_value(std::mt19937_64& rng) {
  // A quarter of the draws are runs of nines. Their powers, -38 to 37, keep them inside the range,
  // so none overflows or becomes zero.
  if (rng() % 4 == 0) {
    std::string text = "9.";
    text.append(rng() % 12, '9')
        .append("5e")
        .append(std::to_string(static_cast<int>(rng() % 76) - 38));
    const real48 v = real48::nearest(std::strtod(text.c_str(), nullptr));
    return rng() % 2 ? -v : v;
  }
  real48::bytes_type b;
  for (auto& byte : b) byte = static_cast<std::uint8_t>(rng());
  // Exponent 0 would be a zero, which the oracle cannot scale and the relative error check would
  // divide by.
  b[0] = static_cast<std::uint8_t>(1 + rng() % 255);
  return real48::from_bytes(b);
}

TEST(DecimalDigits, EveryExponentScalesIntoOneToTen) {
  for (unsigned e = 1; e <= 255; ++e) {
    // The lowest, the highest and a middle fraction of each binade, as the decade estimate sees
    // only the exponent.
    for (std::uint64_t f : {std::uint64_t{0}, real48::fraction_mask, real48::fraction_mask / 3}) {
      const real48 x = real48::from_fields(false, e, f);
      const auto form = console_io::decimal_digits(x);
      EXPECT_GE(form.digits[0], 1) << testing::PrintToString(x);
      EXPECT_LE(form.digits[0], 9) << testing::PrintToString(x);
      EXPECT_GE(form.k, -39);
      EXPECT_LE(form.k, 38);
    }
  }
}

TEST(DecimalDigits, RandomValuesAgainstExactExpansion) {
  SCOPED_TRACE(testing_support::seed_text());
  std::mt19937_64 rng =
      testing_support::generator("DecimalDigits.RandomValuesAgainstExactExpansion");
  for (int i = 0; i < 100000; ++i) {
    const real48 x = random_value(rng);
    const scaled_value sv = scale(x);
    // This range guarantees that twelve_digits yields exactly twelve digits with no leading zero,
    // so the strings compare directly.
    ASSERT_TRUE(real48(1) <= sv.s && sv.s < real48(10)) << testing::PrintToString(x);
    const auto form = console_io::decimal_digits(x);
    std::string digits;
    for (auto d : form.digits) digits += static_cast<char>('0' + d);
    ASSERT_EQ(digits, twelve_digits(sv.s).get_str()) << testing::PrintToString(x);
    ASSERT_EQ(form.k, sv.k) << testing::PrintToString(x);
    // The digits stand for |x|: the powers, the scaling and the truncation stay within 2E-11.
    const mpq_class value = oracle::value_of(oracle::absolute(x.bytes()));
    mpq_class shown{mpz_class(digits)};
    const long p = form.k - 11;
    if (p >= 0)
      shown *= mpq_class(ten_to(p));
    else
      shown /= mpq_class(ten_to(-p));
    // Truncation alone can lose nearly 1E-11 of the value when s is close to 1; the rest of the
    // bound covers the rounded powers and scaling.
    ASSERT_LT(abs(shown - value) / value, mpq_class(2, 100000000000)) << testing::PrintToString(x);
  }
}

TEST(WriteReal, RandomValuesAgainstValueRounding) {
  SCOPED_TRACE(testing_support::seed_text());
  std::mt19937_64 rng = testing_support::generator("WriteReal.RandomValuesAgainstValueRounding");
  for (int i = 0; i < 100000; ++i) {
    const real48 x = random_value(rng);
    const bool scientific = rng() % 2 == 0;
    // Widths from -3 to 30 and decimals up to 14 go past both ends of the digit limits and include
    // fields too narrow for their text.
    const auto width = static_cast<std::int16_t>(static_cast<int>(rng() % 34) - 3);
    const auto decimals = static_cast<std::int16_t>(scientific ? -1 - static_cast<int>(rng() % 3)
                                                               : static_cast<int>(rng() % 15));
    const std::string expected = oracle_text(x, width, decimals);
    ASSERT_EQ(std::string(console_io::real_text(x, width, decimals).view()), expected)
        << testing::PrintToString(x) << " width " << width << " decimals " << decimals;
    ASSERT_EQ(write_real_text(x, width, decimals),
              std::string(console_io::field_padding(width, expected.size()), ' ') + expected);
  }
}

}  // namespace
