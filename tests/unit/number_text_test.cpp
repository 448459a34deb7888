// Exact texts of the written forms of reals, integers, texts and characters.
#include "console_io/number_text.hpp"

#include <string>
#include <vector>

#include "console_io/real48.hpp"
#include "test_support.hpp"

namespace {

using console_io::real48;
using console_io::write_char_text;
using console_io::write_int_text;
using console_io::write_real_text;
using console_io::write_str_text;
using testing_support::bytes;

real48 near(double x) {
  return real48::nearest(x);
}

const real48 largest = bytes("FF FF FF FF FF 7F");
const real48 smallest = bytes("01 00 00 00 00 00");
const real48 third = real48(1) / real48(3);
const real48 two_thirds = real48(2) / real48(3);

struct real_case {
  real48 value;
  std::int16_t width;
  std::int16_t decimals;
  std::string text;
};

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

TEST(WriteReal, HalfwayDecimalsDecidedByTheStoredDigits) {
  expect_texts({
      {near(0.0015), 7, 3, "  0.002"},
      {near(0.0025), 7, 3, "  0.003"},
      {near(0.0005), 7, 3, "  0.000"},  // 0.00049999999999972
  });
}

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

TEST(WriteReal, LimitsOfDigits) {
  expect_texts({
      {console_io::pi, 0, 15, "3.14159265360"},
      {near(123456789012.0), 0, 0, "123456789010"},
      {near(1E38), 7, 3, "1" + std::string(38, '0') + ".000"},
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

TEST(FieldPadding, NeverCuts) {
  EXPECT_EQ(console_io::field_padding(0, 3), 0u);
  EXPECT_EQ(console_io::field_padding(-1, 3), 0u);
  EXPECT_EQ(console_io::field_padding(3, 3), 0u);
  EXPECT_EQ(console_io::field_padding(2, 3), 0u);
  EXPECT_EQ(console_io::field_padding(32767, 0), 32767u);
}

}  // namespace
