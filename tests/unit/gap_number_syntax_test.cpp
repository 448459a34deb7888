// Typed numbers at three edges the other tables pass by: a decimal integer whose digits run past
// 64 bits (it must not wrap back into the range), 2^40 itself (the first value that the exact
// accumulation of digits can no longer hold), and an exponent just outside -63..63 whose scale,
// after the fraction digits, would still lie within the powers of ten.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "console_io/number_syntax.hpp"
#include "console_io/real48.hpp"
#include "test_support.hpp"

namespace {

using console_io::parse_int;
using console_io::parse_real;
using testing_support::hex;

TEST(NumberSyntaxEdges, DigitsPastSixtyFourBitsStayOutOfRange) {
  // 2^64, 2^64 + 42 and 2^65 + 7 would wrap to 0, 42 and 7.
  for (const char* t : {"18446744073709551616", "18446744073709551658", "-18446744073709551658",
                        "36893488147419103239", "99999999999999999999999999999999"}) {
    EXPECT_EQ(parse_int(t), std::nullopt) << t;
  }
  EXPECT_EQ(parse_int("0000000000000000000000000000042"), 42);
}

std::string bytes_of(std::optional<console_io::real48> r) {
  return r ? hex(*r) : "malformed";
}

TEST(NumberSyntaxEdges, TwoToTheFortyItself) {
  // 109951162777 * 10 + 6 = 2^40: exponent byte 129 + 40, fraction 0. Ten times it is 5 * 2^41.
  EXPECT_EQ(bytes_of(parse_real("1099511627776")), "A9 00 00 00 00 00");
  EXPECT_EQ(bytes_of(parse_real("-1099511627776")), "A9 00 00 00 00 80");
  EXPECT_EQ(bytes_of(parse_real("1099511627776.")), "A9 00 00 00 00 00");
  EXPECT_EQ(bytes_of(parse_real("10995116277760")), "AC 00 00 00 00 20");
}

TEST(NumberSyntaxEdges, TheExponentItselfMustLieWithinSixtyThree) {
  // "0." and 26 zeros, then 1: 27 fraction digits. With E63 the scale is 36 and the value
  // 1 * 10^36, the table's last entry; E64 would give the scale 37, but 64 is no exponent.
  const std::string mantissa = "0." + std::string(26, '0') + "1";
  EXPECT_EQ(bytes_of(parse_real(mantissa + "E63")), "F8 C9 7B CE 97 40");
  EXPECT_EQ(bytes_of(parse_real(mantissa + "E64")), "malformed");
  EXPECT_EQ(bytes_of(parse_real(mantissa + "E+$40")), "malformed");
  EXPECT_EQ(bytes_of(parse_real("1" + std::string(27, '0') + "E-64")), "malformed");
}

}  // namespace
