// sqrt, sin, cos and arctan: the stated results to the bit and in the default written form, and
// their accuracy against a long double and an exact GMP reference on random arguments.
#include "console_io/elementary.hpp"

#include <gmpxx.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "console_io/real48.hpp"
#include "random_seed.hpp"
#include "real48_oracle.hpp"
#include "test_support.hpp"

namespace {

using console_io::real48;
using testing_support::bytes;
using testing_support::error_of;
using testing_support::hex;

real48 near(double x) {
  return real48::nearest(x);
}

// The exact value of a real48 as a rational, by the shared model.
mpq_class exact(real48 x) {
  return real48_oracle::value_of(x.bytes());
}

// 10^m by the shared model of the powers of ten; for m up to 17 (5^17 still fits in 40 bits) it
// is exact.
real48 exact_power_of_ten(int m) {
  return real48::from_bytes(real48_oracle::power_of_ten(m));
}

// The default written form worked out independently of the library's text code: the magnitude
// scaled into [1, 10) by one rounded product or quotient with a power of ten, its digit string
// cut after twelve digits, then rounded half up on the twelfth to eleven.
std::string default_form(real48 x) {
  if (x.is_zero()) return " 0.0000000000E+00";
  real48 m = abs(x);
  int k = static_cast<int>(std::floor(((static_cast<int>(m.exponent()) - 128) * 77 + 5) / 256.0));
  EXPECT_LE(std::abs(k), 17) << "only exact powers of ten are modelled here";
  real48 s = k <= 0 ? m * exact_power_of_ten(-k) : m / exact_power_of_ten(k);
  if (s < real48(1)) {
    s = s * real48(10);
    --k;
  }
  mpq_class scaled = exact(s) * 100000000000;
  mpz_class digits12 = scaled.get_num() / scaled.get_den();  // truncated: 12 digits
  mpz_class d12 = digits12 % 10;
  mpz_class kept = digits12 / 10;
  if (d12 >= 5) kept += 1;
  if (kept == 100000000000) {  // all nines carried out
    kept = 10000000000;
    ++k;
  }
  std::string d = kept.get_str();
  char text[32];
  std::snprintf(text, sizeof text, "%c%c.%sE%c%02d", x.is_negative() ? '-' : ' ', d[0],
                d.substr(1).c_str(), k < 0 ? '-' : '+', std::abs(k));
  return text;
}

// The same value written from its exact double by the C library; a cross-check of the above.
std::string printf_form(real48 x) {
  char text[32];
  std::snprintf(text, sizeof text, "% .10E", x.to_double());
  return text;
}

// One unit in the last place of a non-zero x.
long double ulp(real48 x) {
  return std::ldexp(1.0L, static_cast<int>(x.exponent()) - 129 - 39);
}

// A random real48 with an exponent byte drawn from [lo, hi], any fraction and either sign.
real48 random_real(std::mt19937_64& rng, unsigned lo, unsigned hi, bool signed_too = true) {
  std::uniform_int_distribution<unsigned> e(lo, hi);
  bool negative = signed_too && (rng() & 1) != 0;
  return real48::from_fields(negative, e(rng), rng() & real48::fraction_mask);
}

// ---------------------------------------------------------------------------------------------
// The stated results.

TEST(ElementaryCases, ExactBytes) {
  struct row {
    const char* what;
    real48 result;
    const char* bytes;
  } rows[] = {
      {"cos(0)", console_io::cos(0), "80 FA FF FF FF 7F"},
      {"sin(pi/2)", console_io::sin(console_io::half_pi), "80 FA FF FF FF 7F"},
      {"sin(pi)", console_io::sin(console_io::pi), "00 00 00 00 00 00"},
      {"cos(pi/2)", console_io::cos(console_io::half_pi), "00 00 00 00 00 00"},
      {"arctan(1)", console_io::arctan(1), "80 21 A2 DA 0F 49"},
      {"arctan(-1)", console_io::arctan(-1), "80 21 A2 DA 0F C9"},
      {"arctan(0)", console_io::arctan(0), "00 00 00 00 00 00"},
      {"sqrt(2)", console_io::sqrt(2), "81 FA 33 F3 04 35"},
      {"sqrt(4)", console_io::sqrt(4), "82 00 00 00 00 00"},
      {"sqrt(0.01)", console_io::sqrt(near(0.01)), "7D CD CC CC CC 4C"},
      {"sqrt(0)", console_io::sqrt(0), "00 00 00 00 00 00"},
      // Just short of 2^39 * 2pi the reciprocal still leaves a bit below half_pi's last place;
      // beyond it the difference falls more than 40 places below and half_pi stands.
      {"arctan(1E12)", console_io::arctan(near(1E12)), "81 20 A2 DA 0F 49"},
      {"arctan(2E12)", console_io::arctan(near(2E12)), "81 21 A2 DA 0F 49"},
      {"arctan(-2E12)", console_io::arctan(near(-2E12)), "81 21 A2 DA 0F C9"},
      {"sin(1E13)", console_io::sin(near(1E13)), "00 00 00 00 00 00"},
      {"cos(1E13)", console_io::cos(near(1E13)), "00 00 00 00 00 00"},
  };
  for (const auto& r : rows) EXPECT_EQ(hex(r.result), r.bytes) << r.what;
  EXPECT_EQ(console_io::sqrt(near(0.01)), near(0.1));
  EXPECT_NEAR(console_io::arctan(near(1E12)).to_double(), 1.5707963267923, 5E-14);
}

TEST(ElementaryCases, DefaultWrittenForm) {
  struct row {
    const char* what;
    real48 result;
    const char* text;
  } rows[] = {
      {"cos(0)", console_io::cos(0), " 9.9999999999E-01"},
      {"sin(pi/2)", console_io::sin(console_io::half_pi), " 9.9999999999E-01"},
      {"cos(pi)", console_io::cos(console_io::pi), "-9.9999999999E-01"},
      {"sin(1)", console_io::sin(1), " 8.4147098481E-01"},
      {"sin(-1)", console_io::sin(-1), "-8.4147098481E-01"},
      {"cos(1)", console_io::cos(1), " 5.4030230587E-01"},
      {"sin(0.001)", console_io::sin(near(0.001)), " 9.9999983333E-04"},
      // A negative argument is first moved up by 2pi, which costs it its last digits.
      {"sin(-0.001)", console_io::sin(near(-0.001)), "-9.9999982990E-04"},
      {"sin(30)", console_io::sin(30), "-9.8803162409E-01"},
      {"arctan(0.5)", console_io::arctan(near(0.5)), " 4.6364760900E-01"},
      {"arctan(0.1)", console_io::arctan(near(0.1)), " 9.9668652491E-02"},
      {"arctan(2)", console_io::arctan(2), " 1.1071487178E+00"},
      {"sqrt(10)", console_io::sqrt(10), " 3.1622776602E+00"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(default_form(r.result), r.text) << r.what << " = " << hex(r.result);
    EXPECT_EQ(printf_form(r.result), r.text) << r.what << " = " << hex(r.result);
  }
}

TEST(ElementaryCases, SqrtOfNegativeIsError207) {
  EXPECT_EQ(error_of([] { (void)console_io::sqrt(-1); }), 207);
  EXPECT_EQ(error_of([] { (void)console_io::sqrt(bytes("01 00 00 00 00 80")); }), 207);
  EXPECT_EQ(error_of([] { (void)console_io::sqrt(0); }), 0);
  // A zero with stray bytes is zero, not negative.
  EXPECT_EQ(hex(console_io::sqrt(bytes("00 00 00 00 00 80"))), "00 00 00 00 00 00");
}

TEST(ElementaryCases, AZeroWithStrayBytesGivesSixZeroBytes) {
  const real48 stray = bytes("00 12 34 56 78 9A");
  EXPECT_EQ(hex(console_io::sin(stray)), "00 00 00 00 00 00");
  EXPECT_EQ(hex(console_io::arctan(stray)), "00 00 00 00 00 00");
  EXPECT_EQ(hex(console_io::sqrt(stray)), "00 00 00 00 00 00");
  EXPECT_EQ(hex(console_io::cos(stray)), hex(console_io::cos(real48(0))));
}

TEST(ElementaryCases, SqrtAtTheEndsOfTheRange) {
  // The root of 2^-128 is 2^-64, that of the largest value about sqrt(2) * 2^63.
  EXPECT_EQ(hex(console_io::sqrt(bytes("01 00 00 00 00 00"))), "41 00 00 00 00 00");
  real48 top = console_io::sqrt(bytes("FF FF FF FF FF 7F"));
  EXPECT_EQ(top.exponent(), 0xC0u);
  EXPECT_LE(std::fabs(std::sqrt(bytes("FF FF FF FF FF 7F").to_double()) - top.to_double()),
            static_cast<double>(ulp(top)));
}

TEST(ElementaryCases, FracKeepsTheSign) {
  EXPECT_EQ(console_io::frac(near(2.75)), near(0.75));
  EXPECT_EQ(console_io::frac(near(-2.75)), near(-0.75));
  EXPECT_EQ(hex(console_io::frac(near(0x1p40))), "00 00 00 00 00 00");
  EXPECT_EQ(console_io::frac(near(0.25)), near(0.25));
}

TEST(ElementaryCases, SeriesOrderAndFailure) {
  // z = 1/4; p = 1 * z; p = (p + 2) * z = 9/16; (p + 1) * t = 25/32: exact at every step.
  const std::array<real48, 2> c = {real48(1), real48(2)};
  EXPECT_EQ(console_io::series(near(0.5), c), near(25.0 / 32));
  const std::array<real48, 1> huge = {bytes("FF FF FF FF FF 7F")};
  EXPECT_EQ(error_of([&] { (void)console_io::series(real48(4), huge); }), 205);
}

TEST(ElementaryCases, SineOfATinyArgumentIsTheArgument) {
  // 2^-21 is exponent byte 108: the first value that goes through the series.
  for (const char* b : {"6B FF FF FF FF 7F", "6B 00 00 00 00 80", "01 00 00 00 00 00",
                        "6B 12 34 56 78 9A", "00 00 00 00 00 00"})
    EXPECT_EQ(hex(console_io::sin(bytes(b))), b);
}

// ---------------------------------------------------------------------------------------------
// Accuracy on random arguments. Every bound is the method's own; nothing here tunes the method.

class ElementaryRandom : public ::testing::Test {
 protected:
  void SetUp() override {
    rng_ =
        testing_support::generator(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  std::string trace() const { return testing_support::seed_text(); }
  std::mt19937_64 rng_;
};

TEST_F(ElementaryRandom, SqrtWithinOneUnitOfTheExactRoot) {
  SCOPED_TRACE(trace());
  for (int i = 0; i < 20000; ++i) {
    real48 x = random_real(rng_, 1, 255, false);
    real48 g = console_io::sqrt(x);
    // |g - sqrt(x)| <= u  <=>  (g - u)^2 <= x <= (g + u)^2, decided exactly.
    mpq_class u = exact(g) - exact(real48::from_fields(false, g.exponent(), g.fraction() ^ 1));
    u = abs(u);
    mpq_class lo = exact(g) - u, hi = exact(g) + u, xe = exact(x);
    ASSERT_TRUE(lo * lo <= xe && xe <= hi * hi) << hex(x) << " -> " << hex(g);
  }
}

TEST_F(ElementaryRandom, SqrtOfAPerfectSquareIsExact) {
  SCOPED_TRACE(trace());
  std::uniform_int_distribution<std::int32_t> m(1, (1 << 20) - 1);
  std::uniform_int_distribution<int> shift(-60, 40);
  for (int i = 0; i < 20000; ++i) {
    // A root of at most 20 bits has a square of at most 40 bits: both exact real48 values.
    real48 root = near(std::ldexp(m(rng_), shift(rng_)));
    real48 square = root * root;
    ASSERT_EQ(hex(console_io::sqrt(square)), hex(root)) << root.to_double();
  }
}

TEST_F(ElementaryRandom, SinAndCosAbsoluteErrorUpToSeven) {
  SCOPED_TRACE(trace());
  std::uniform_real_distribution<double> x_of(-7.0, 7.0);
  for (int i = 0; i < 50000; ++i) {
    real48 x = near(x_of(rng_));
    long double xl = x.to_double();
    ASSERT_LE(std::fabs(console_io::sin(x).to_double() - std::sin(xl)), 1.2E-11L) << hex(x);
    ASSERT_LE(std::fabs(console_io::cos(x).to_double() - std::cos(xl)), 1.2E-11L) << hex(x);
  }
}

TEST_F(ElementaryRandom, SinWithinEightUnitsOnTheFirstQuadrant) {
  SCOPED_TRACE(trace());
  const long double unit = std::ldexp(1.0L, -40);
  auto units = [&](real48 x) {
    return std::fabs(console_io::sin(x).to_double() -
                     std::sin(static_cast<long double>(x.to_double()))) /
           unit;
  };
  // The worst known cases of the method: about 7.6 units just below pi/2.
  EXPECT_LE(units(bytes("81 AA 42 4F ED 48")), 8.0L);
  std::uniform_real_distribution<double> x_of(0.0, console_io::half_pi.to_double());
  for (int i = 0; i < 50000; ++i) {
    real48 x = near(x_of(rng_));
    if (x > console_io::half_pi) continue;
    ASSERT_LE(units(x), 8.0L) << hex(x);
  }
}

TEST(ElementaryAccuracy, CosWorstKnownCase) {
  // About 1.13E-11 near -6.98: the reduction by 2pi and the final negation both lose a little.
  real48 x = bytes("83 B7 21 1D 41 DF");
  long double error =
      std::fabs(console_io::cos(x).to_double() - std::cos(static_cast<long double>(x.to_double())));
  EXPECT_LE(error, 1.2E-11L);
}

TEST_F(ElementaryRandom, ArctanWithinFiveUnits) {
  SCOPED_TRACE(trace());
  for (int i = 0; i < 50000; ++i) {
    // Mostly near the ranges, where the reductions work; some over the whole exponent range.
    real48 x = i % 4 == 0 ? random_real(rng_, 1, 255) : random_real(rng_, 118, 140);
    real48 r = console_io::arctan(x);
    long double exact_r = std::atan(static_cast<long double>(x.to_double()));
    long double allowed = 5 * ulp(r);
    ASSERT_LE(std::fabs(r.to_double() - exact_r), allowed) << hex(x) << " -> " << hex(r);
  }
}

TEST_F(ElementaryRandom, ArctanIsOdd) {
  SCOPED_TRACE(trace());
  for (int i = 0; i < 20000; ++i) {
    real48 x = random_real(rng_, 1, 255);
    ASSERT_EQ(hex(console_io::arctan(-x)), hex(-console_io::arctan(x))) << hex(x);
  }
}

TEST_F(ElementaryRandom, ResultsStayInTheirRanges) {
  SCOPED_TRACE(trace());
  const real48 one = 1;
  for (int i = 0; i < 50000; ++i) {
    real48 x = random_real(rng_, 1, 255);
    real48 s = console_io::sin(x), c = console_io::cos(x), a = console_io::arctan(x);
    ASSERT_TRUE(-one <= s && s <= one) << hex(x) << " -> " << hex(s);
    ASSERT_TRUE(-one <= c && c <= one) << hex(x) << " -> " << hex(c);
    ASSERT_TRUE(-console_io::half_pi <= a && a <= console_io::half_pi)
        << hex(x) << " -> " << hex(a);
  }
  // From 2^39 * 2pi on, the reduced argument is zero.
  for (int i = 0; i < 1000; ++i) {
    real48 x = random_real(rng_, 171, 255);
    ASSERT_TRUE(console_io::sin(x).is_zero()) << hex(x);
    ASSERT_TRUE(console_io::cos(x).is_zero()) << hex(x);
  }
}

}  // namespace
