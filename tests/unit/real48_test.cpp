// Exact bytes of the real48 layout, its constants and its arithmetic on the stated cases.
#include "console_io/real48.hpp"

#include <cmath>
#include <limits>

#include "console_io/elementary.hpp"
#include "test_support.hpp"

namespace {

using console_io::real48;
using testing_support::bytes;
using testing_support::error_of;
using testing_support::hex;

// Rounds to the 40 significant bits a real48 holds, so a literal such as 0.1 is already inexact
// here.
real48 near(double x) {
  return real48::nearest(x);
}

// The first byte is the exponent plus 129, zero apart; the rest is the fraction, low byte first,
// with the sign in the top bit. 10 is 1.25 * 2^3: exponent 81h + 3 = 84h, and 0.25 of the last
// byte's 7 bits is 20h.
TEST(Real48Layout, ExamplesOfTheDataModel) {
  struct row {
    real48 value;
    const char* bytes;
  } rows[] = {
      {real48(1), "81 00 00 00 00 00"},
      {real48(-1), "81 00 00 00 00 80"},
      {near(0.5), "80 00 00 00 00 00"},
      {real48(10), "84 00 00 00 00 20"},
      {near(0.1), "7D CD CC CC CC 4C"},
      {console_io::pi, "82 21 A2 DA 0F 49"},
      {console_io::half_pi, "81 21 A2 DA 0F 49"},
      {console_io::two_pi, "83 21 A2 DA 0F 49"},
      {real48(250000), "92 00 00 00 24 74"},
      {real48(std::numeric_limits<std::int32_t>::min()), "A0 00 00 00 00 80"},
      {real48(0), "00 00 00 00 00 00"},
  };
  for (const auto& r : rows) EXPECT_EQ(hex(r.value), r.bytes) << r.value.to_double();
}

TEST(Real48Layout, SixBytesAndValues) {
  EXPECT_EQ(sizeof(real48), 6u);
  EXPECT_EQ(near(0.1).to_double(), 0.10000000000002274);
  EXPECT_DOUBLE_EQ(console_io::pi.to_double(), 3.1415926535883045);
  // Exponent 255 - 129 = 126 with all 39 fraction bits set; the last byte is 7F because its top
  // bit is the sign.
  EXPECT_EQ(bytes("FF FF FF FF FF 7F").to_double(), std::ldexp(2.0 - std::ldexp(1.0, -39), 126));
  EXPECT_EQ(bytes("01 00 00 00 00 00").to_double(), std::ldexp(1.0, -128));
  // Exponent 0 is zero whatever the other bytes hold.
  EXPECT_EQ(bytes("00 12 34 56 78 9A"), real48(0));
  EXPECT_TRUE(bytes("00 12 34 56 78 9A").is_zero());
}

TEST(Real48Layout, EveryShortIntegerConvertsExactly) {
  // The counter is wider than 16 bits, so it can pass 32767 and end the loop.
  for (std::int32_t n = -32768; n <= 32767; ++n) ASSERT_EQ(real48(n).to_double(), n) << n;
  for (std::int32_t n : {std::numeric_limits<std::int32_t>::max(),
                         std::numeric_limits<std::int32_t>::min(), 123456789, -987654321})
    EXPECT_EQ(real48(n).to_double(), n);
}

TEST(Real48Arithmetic, StatedCases) {
  const real48 one = 1;
  const real48 two_m40 = near(std::ldexp(1.0, -40));
  // 1 + 2^-40 lies midway between 1 and 1 + 2^-39; rounding halves to even would give 1 instead.
  EXPECT_EQ((one + two_m40).to_double(), 1 + std::ldexp(1.0, -39));  // a halfway case, up
  // Below 1 the spacing halves to 2^-40, so this difference needs no rounding.
  EXPECT_EQ((one - two_m40).to_double(), 1 - std::ldexp(1.0, -40));  // exact
  // With exponents 41 apart the smaller operand is dropped whole: the result is 1, although 1 -
  // 0.75 * 2^-40 lies closer to 1 - 2^-40.
  EXPECT_EQ(hex(one - near(1.5 * std::ldexp(1.0, -41))), hex(one));  // d = 41
  EXPECT_EQ(hex(one / real48(3)), "7F AB AA AA AA 2A");
  EXPECT_EQ(hex(one / real48(10)), hex(near(0.1)));
  const real48 smallest = bytes("01 00 00 00 00 00");
  // Half of 2^-128 would need exponent byte 0, so the product becomes zero without raising an
  // error.
  EXPECT_EQ(hex(smallest * near(0.5)), "00 00 00 00 00 00");
  EXPECT_EQ(hex(-real48(0)), "00 00 00 00 00 00");
}

// A zero with junk in its other five bytes is still zero, and every operation that gives zero for
// it gives the six zero bytes, the negation as much as the functions.
TEST(Real48Zero, EveryUnaryOperationOfADirtyZeroGivesSixZeroBytes) {
  const char* zeros[] = {"00 12 34 56 78 9A", "00 00 00 00 00 80", "00 FF FF FF FF FF",
                         "00 00 00 00 00 01"};
  struct operation {
    const char* name;
    real48 (*apply)(real48);
  } operations[] = {
      {"-x", [](real48 x) { return -x; }},
      {"abs", [](real48 x) { return console_io::abs(x); }},
      {"int_part", [](real48 x) { return console_io::int_part(x); }},
      {"frac", [](real48 x) { return console_io::frac(x); }},
      {"sqrt", [](real48 x) { return console_io::sqrt(x); }},
      {"sin", [](real48 x) { return console_io::sin(x); }},
      {"arctan", [](real48 x) { return console_io::arctan(x); }},
      {"x * 1", [](real48 x) { return x * real48(1); }},
      {"x + 0", [](real48 x) { return x + real48(0); }},
      {"x - x", [](real48 x) { return x - x; }},
  };
  // The bytes are compared because == takes any pattern with exponent 0 as zero and would miss
  // leftover junk.
  for (const char* zero : zeros)
    for (const auto& op : operations)
      EXPECT_EQ(hex(op.apply(bytes(zero))), "00 00 00 00 00 00") << op.name << " of " << zero;
}

TEST(Real48Arithmetic, Failures) {
  const real48 largest = bytes("FF FF FF FF FF 7F");
  EXPECT_EQ(error_of([&] { (void)(largest + largest); }), 205);
  EXPECT_EQ(error_of([&] { (void)(largest * real48(2)); }), 205);
  EXPECT_EQ(error_of([&] { (void)(real48(1) / real48(0)); }), 200);
  // A zero divisor decides the error, even when the dividend is zero too.
  EXPECT_EQ(error_of([&] { (void)(real48(0) / real48(0)); }), 200);
  EXPECT_EQ(error_of([&] { (void)(largest / near(0.5)); }), 205);
  EXPECT_EQ(error_of([&] { (void)(largest - -largest); }), 205);
  // The counterpart to the overflows: opposite signs cancel, and error_of gives 0 when nothing is
  // raised.
  EXPECT_EQ(error_of([&] { (void)(largest + -largest); }), 0);
}

TEST(Real48Round, HalvesAwayFromZero) {
  struct row {
    double x;
    std::int32_t expected;
  } rows[] = {{0.5, 1},
              {1.5, 2},
              {2.5, 3},
              {-0.5, -1},
              {-2.5, -3},
              {0.49999, 0},
              {0, 0},
              {-0.49999, 0},
              {2147483647.4, 2147483647},
              {-2147483648.4, -2147483647 - 1},
              {123456.5, 123457},
              {-1e-30, 0}};
  for (const auto& r : rows) EXPECT_EQ(console_io::round(near(r.x)), r.expected) << r.x;
  // Each value fits a real48, so the error comes from round and not from near. 2147483647.5 fails
  // only once rounded up to 2^31, and 2^32 would pass as 0 if just its low 32 bits were kept.
  for (double x : {2147483647.5, -2147483648.5, 1e10, -1e38, 4294967296.0})
    EXPECT_EQ(error_of([&] { (void)console_io::round(near(x)); }), 207) << x;
}

TEST(Real48IntPart, TowardZero) {
  struct row {
    double x, expected;
  } rows[] = {{1.5, 1},
              {-1.5, -1},
              {123456789.75, 123456789},
              {0.999, 0},
              {-0.5, 0},
              {0, 0},
              {1e20, 1e20},
              {std::ldexp(1.0, 39) + 1, std::ldexp(1.0, 39) + 1},
              {-7.25, -7},
              {1, 1}};
  for (const auto& r : rows) {
    real48 got = console_io::int_part(near(r.x));
    // The expected value is rounded as well, since 1e20 needs more than 40 significant bits.
    EXPECT_EQ(got.to_double(), near(r.expected).to_double()) << r.x;
    // Catches a sign left behind when -0.5 is cut to zero, which the comparison of doubles
    // accepts.
    if (got.to_double() == 0) {
      EXPECT_EQ(hex(got), "00 00 00 00 00 00");
    }
  }
}

TEST(Real48Compare, ByValue) {
  // Strictly ascending, so the order of two indexes is the expected answer for each of the six
  // operators.
  const real48 values[] = {near(-1e30), real48(-2), real48(-1), near(-1e-30), real48(0),
                           near(1e-30), real48(1),  real48(2),  near(1e30)};
  const int n = sizeof values / sizeof values[0];
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      EXPECT_EQ(values[i] < values[j], i < j);
      EXPECT_EQ(values[i] <= values[j], i <= j);
      EXPECT_EQ(values[i] > values[j], i > j);
      EXPECT_EQ(values[i] >= values[j], i >= j);
      EXPECT_EQ(values[i] == values[j], i == j);
      EXPECT_EQ(values[i] != values[j], i != j);
    }
  EXPECT_EQ(bytes("00 00 00 00 00 80"), real48(0));
  // The sign bit must not count when the exponent is 0, or this zero would sort below the plain
  // one.
  EXPECT_FALSE(bytes("00 00 00 00 00 80") < real48(0));
}

TEST(Real48Double, NearestAndBack) {
  EXPECT_EQ(error_of([] { (void)near(1e39); }), 205);
  EXPECT_EQ(error_of([] { (void)near(std::numeric_limits<double>::infinity()); }), 205);
  EXPECT_EQ(error_of([] { (void)near(std::nan("")); }), 207);
  // Less than half of the smallest value, 2^-128 or about 2.9e-39, gives zero, while too large a
  // value is an error.
  EXPECT_EQ(hex(near(1e-40)), "00 00 00 00 00 00");
  EXPECT_EQ(hex(near(std::ldexp(1.0, -128))), "01 00 00 00 00 00");
  EXPECT_EQ(hex(near(-0.0)), "00 00 00 00 00 00");
}

}  // namespace
