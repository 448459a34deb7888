// A zero whose other five bytes are not zero (exponent byte 0 is zero whatever they hold) through
// every unary operation: each gives six zero bytes, or the result it gives for a clean zero
// (cos(0), the integer 0 of round), and none raises an error. A result that kept the stray bytes
// would compare equal to zero and still differ in every byte the programs copy or hash.
#include <gtest/gtest.h>

#include <string>

#include "console_io/elementary.hpp"
#include "console_io/number_text.hpp"
#include "console_io/real48.hpp"
#include "test_support.hpp"

namespace {

using console_io::real48;
using testing_support::bytes;
using testing_support::error_of;
using testing_support::hex;

// Stray bytes in every position, the sign bit alone, and all of them set.
const char* const stray_zeros[] = {
    "00 12 34 56 78 9A", "00 00 00 00 00 80", "00 FF FF FF FF FF",
    "00 01 00 00 00 00", "00 00 00 00 00 7F",
};

constexpr const char* zero_bytes = "00 00 00 00 00 00";
// cos(0), as the method gives it: sin(pi/2) less its last few units.
constexpr const char* cos_of_zero = "80 FA FF FF FF 7F";

struct unary {
  const char* name;
  real48 (*f)(real48);
  const char* expected;
};

const unary operations[] = {
    {"abs", [](real48 x) { return console_io::abs(x); }, zero_bytes},
    {"int_part", [](real48 x) { return console_io::int_part(x); }, zero_bytes},
    {"frac", [](real48 x) { return console_io::frac(x); }, zero_bytes},
    {"sqrt", [](real48 x) { return console_io::sqrt(x); }, zero_bytes},
    {"sin", [](real48 x) { return console_io::sin(x); }, zero_bytes},
    {"cos", [](real48 x) { return console_io::cos(x); }, cos_of_zero},
    {"arctan", [](real48 x) { return console_io::arctan(x); }, zero_bytes},
};

TEST(StrayZero, EveryUnaryOperationGivesTheCleanResult) {
  for (const char* z : stray_zeros) {
    for (const unary& op : operations) {
      real48 result;
      EXPECT_EQ(error_of([&] { result = op.f(bytes(z)); }), 0) << op.name << " of " << z;
      EXPECT_EQ(hex(result), op.expected) << op.name << " of " << z;
    }
  }
}

TEST(StrayZero, RoundGivesZero) {
  for (const char* z : stray_zeros) {
    std::int32_t n = -1;
    EXPECT_EQ(error_of([&] { n = console_io::round(bytes(z)); }), 0) << z;
    EXPECT_EQ(n, 0) << z;
  }
}

TEST(StrayZero, IsZeroToComparisonsAndWrittenForms) {
  const real48 one = 1;
  for (const char* z : stray_zeros) {
    const real48 x = bytes(z);
    EXPECT_TRUE(x == real48{}) << z;
    EXPECT_TRUE(-one < x && x < one) << z;
    EXPECT_EQ(console_io::write_real_text(x, 17, -1), " 0.0000000000E+00") << z;
    EXPECT_EQ(console_io::write_real_text(x, 7, 3), "  0.000") << z;
  }
}

TEST(StrayZero, NegationGivesSixZeroBytes) {
  for (const char* z : stray_zeros) {
    EXPECT_EQ(hex(-bytes(z)), zero_bytes) << z;
    EXPECT_EQ(hex(console_io::detail::pack(
                  console_io::detail::negate(console_io::detail::unpack(bytes(z))))),
              zero_bytes)
        << z;
  }
}

}  // namespace
