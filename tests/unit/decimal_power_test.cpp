// The powers of ten recomputed with exact rationals and an independent rounding to 40 bits.
#include "console_io/decimal_power.hpp"

#include <gmpxx.h>

#include <string>

#include "test_support.hpp"

namespace {

using console_io::real48;
using testing_support::hex;

// The real48 nearest to a positive rational, halfway cases away from zero, by searching the
// power of two that brings it into [2^39, 2^40) and rounding the scaled value to an integer.
real48 nearest_real48(const mpq_class& q) {
  long shift = static_cast<long>(mpz_sizeinbase(q.get_num_mpz_t(), 2)) -
               static_cast<long>(mpz_sizeinbase(q.get_den_mpz_t(), 2)) - 40;
  auto scaled = [&](long s) {
    mpq_class r = q;
    if (s >= 0)
      mpq_div_2exp(r.get_mpq_t(), q.get_mpq_t(), static_cast<unsigned long>(s));
    else
      mpq_mul_2exp(r.get_mpq_t(), q.get_mpq_t(), static_cast<unsigned long>(-s));
    return r;
  };
  const mpq_class low(mpz_class(1) << 39), high(mpz_class(1) << 40);
  while (scaled(shift) >= high) ++shift;
  while (scaled(shift) < low) --shift;
  mpq_class half_up = scaled(shift) + mpq_class(1, 2);
  mpz_class n;
  mpz_fdiv_q(n.get_mpz_t(), half_up.get_num_mpz_t(), half_up.get_den_mpz_t());
  if (n == high) {
    n >>= 1;
    ++shift;
  }
  const long exponent = shift + 168;  // n * 2^shift = (n / 2^39) * 2^(shift + 39)
  EXPECT_TRUE(exponent >= 1 && exponent <= 255);
  mpz_class fraction = n - (mpz_class(1) << 39);
  return real48::from_fields(false, static_cast<unsigned>(exponent),
                             std::stoull(fraction.get_str()));
}

// The exact value of a positive real48.
mpq_class exact(real48 x) {
  mpq_class q{mpz_class(std::to_string(x.significand()))};
  const long e = static_cast<long>(x.exponent()) - 168;
  if (e >= 0)
    mpq_mul_2exp(q.get_mpq_t(), q.get_mpq_t(), static_cast<unsigned long>(e));
  else
    mpq_div_2exp(q.get_mpq_t(), q.get_mpq_t(), static_cast<unsigned long>(-e));
  return q;
}

mpz_class ten_to(unsigned long m) {
  mpz_class p;
  mpz_ui_pow_ui(p.get_mpz_t(), 10, m);
  return p;
}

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
    mpq_class p = exact(nearest_real48(mpq_class(ten_to(4 * static_cast<unsigned long>(m / 4)))));
    for (int i = 0; i < m % 4; ++i) p = exact(nearest_real48(p * 10));
    EXPECT_EQ(hex(console_io::power_of_ten(m)), hex(nearest_real48(p))) << "10^" << m;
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
