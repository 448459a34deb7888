// The powers of ten recomputed by the shared exact model, with its own rounding to 40 bits.
#include "console_io/decimal_power.hpp"

#include <gmpxx.h>

#include <string>

#include "real48_oracle.hpp"
#include "test_support.hpp"

namespace {

using console_io::real48;
using testing_support::hex;

// The shared exact model: its rounding of a rational to 40 bits, and exact values.
real48 nearest_real48(const mpq_class& q) {
  const real48_oracle::outcome r = real48_oracle::nearest_of(q);
  EXPECT_EQ(r.error, 0);
  return real48::from_bytes(r.bytes);
}

mpq_class exact(real48 x) {
  return real48_oracle::value_of(x.bytes());
}

using real48_oracle::ten_to;

TEST(DecimalPowerTable, EachEntryIsTheNearestToItsPower) {
  for (std::size_t j = 0; j < console_io::decimal_power_table.size(); ++j) {
    const real48 expected = nearest_real48(mpq_class(ten_to(4 * j)));
    EXPECT_EQ(hex(console_io::decimal_power_table[j]), hex(expected)) << "10^" << 4 * j;
  }
  // The decimals the entries stand for.
  EXPECT_EQ(console_io::decimal_power_table[5].to_double(), 9.999999999994862E+19);
  EXPECT_EQ(console_io::decimal_power_table[6].to_double(), 1.0000000000000789E+24);
  EXPECT_EQ(console_io::decimal_power_table[7].to_double(), 1.0000000000007597E+28);
  EXPECT_EQ(console_io::decimal_power_table[8].to_double(), 9.999999999993503E+31);
  EXPECT_EQ(console_io::decimal_power_table[9].to_double(), 9.999999999999665E+35);
}

TEST(PowerOfTen, TableEntryTimesTenEachProductRounded) {
  for (int m = 0; m <= console_io::max_power_of_ten; ++m) {
    EXPECT_EQ(hex(console_io::power_of_ten(m)),
              hex(real48::from_bytes(real48_oracle::power_of_ten(m))))
        << "10^" << m;
  }
}

TEST(PowerOfTen, ExactWhileFiveToTheMFitsFortyBits) {
  // 10^m = 5^m * 2^m is a real48 exactly when 5^m < 2^40, that is up to m = 17.
  for (unsigned long m = 0; m <= 17; ++m)
    EXPECT_EQ(exact(console_io::power_of_ten(static_cast<int>(m))), mpq_class(ten_to(m)))
        << "10^" << m;
  EXPECT_NE(exact(console_io::power_of_ten(18)), mpq_class(ten_to(18)));
  EXPECT_EQ(console_io::power_of_ten(18).to_double(), 9.999999999997379E17);
}

}  // namespace
