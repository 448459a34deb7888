// The exact model of the real48 operations that every test shares: decoding, the one rounding,
// the four operations, the conversions and the powers of ten.
//
// It works on the six bytes alone and holds every value as a GMP integer or rational. All
// results pass through one rounding routine of its own, floor(v + 1/2) on the exact rational at
// 40 significant bits, and addition is modelled on the exact rationals (the smaller operand
// truncated to the grid of the larger one's 48-bit field) rather than on a shifted working
// word, so the model shares no mechanism with the code under test.
#pragma once

#include <gmpxx.h>

#include <array>
#include <cmath>
#include <cstdint>

namespace real48_oracle {

using bytes_type = std::array<std::uint8_t, 6>;

// Bytes and error number of an operation; on an error the bytes are not part of the outcome.
struct outcome {
  bytes_type bytes{};
  int error = 0;
};

inline bool same_outcome(const outcome& a, const outcome& b) {
  if (a.error != 0 || b.error != 0) return a.error == b.error;
  return a.bytes == b.bytes;
}

// A decoded value: zero, or (-1)^negative * significand * 2^(exponent - 168), where the
// significand is the 40-bit integer 2^39 + fraction.
struct operand {
  bool zero = true;
  bool negative = false;
  long exponent = 0;
  mpz_class significand;

  mpq_class value() const {
    if (zero) return 0;
    mpq_class v(significand);
    long k = exponent - 168;
    if (k >= 0)
      mpq_mul_2exp(v.get_mpq_t(), v.get_mpq_t(), static_cast<mp_bitcnt_t>(k));
    else
      mpq_div_2exp(v.get_mpq_t(), v.get_mpq_t(), static_cast<mp_bitcnt_t>(-k));
    return negative ? mpq_class(-v) : v;
  }
};

inline operand decode(const bytes_type& b) {
  operand x;
  if (b[0] == 0) return x;  // exponent 0 is zero, whatever the other bytes
  x.zero = false;
  x.negative = (b[5] & 0x80) != 0;
  x.exponent = b[0];
  // The hidden 1, then the stored fraction from its top byte down.
  unsigned long s = 0x80u | (b[5] & 0x7Fu);
  for (int i = 4; i >= 1; --i) s = (s << 8) | b[static_cast<std::size_t>(i)];
  x.significand = s;
  return x;
}

inline long bit_length(const mpz_class& m) {
  return m == 0 ? 0 : static_cast<long>(mpz_sizeinbase(m.get_mpz_t(), 2));
}

inline mpz_class shifted(const mpz_class& m, long k) {  // m * 2^k, truncated toward zero
  mpz_class r;
  if (k >= 0)
    mpz_mul_2exp(r.get_mpz_t(), m.get_mpz_t(), static_cast<mp_bitcnt_t>(k));
  else
    mpz_tdiv_q_2exp(r.get_mpz_t(), m.get_mpz_t(), static_cast<mp_bitcnt_t>(-k));
  return r;
}

// The bytes of a non-zero value from sign, exponent byte and 40-bit significand.
inline bytes_type encode(bool negative, long exponent, const mpz_class& significand) {
  mpz_class f = significand - (mpz_class(1) << 39);
  unsigned long w = f.get_ui();
  bytes_type b{};
  b[0] = static_cast<std::uint8_t>(exponent);
  for (int i = 1; i <= 5; ++i)
    b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(w >> (8 * (i - 1)));
  b[5] = static_cast<std::uint8_t>((b[5] & 0x7Fu) | (negative ? 0x80u : 0u));
  return b;
}

// (-1)^negative * num/den * 2^k (num, den > 0) rounded to 40 significant bits, halfway cases
// away from zero; then a result below 2^-128 is zero and one of 2^127 or more is error 205.
inline outcome rounded(bool negative, const mpz_class& num, const mpz_class& den, long k) {
  // top = floor(log2(num/den)): the bit lengths leave two candidates.
  long top = bit_length(num) - bit_length(den);
  if (top >= 0 ? num < shifted(den, top) : shifted(num, -top) < den) --top;
  // q = floor(num/den * 2^(39 - top) + 1/2) = floor((2n + d) / 2d), n/d = num/den * 2^(39 - top).
  mpz_class n = num, d = den;
  if (39 - top >= 0)
    n = shifted(num, 39 - top);
  else
    d = shifted(den, top - 39);
  mpz_class q = (2 * n + d) / (2 * d);
  if (bit_length(q) > 40) {  // rounded up to the next power of two
    q >>= 1;
    ++top;
  }
  long exponent = top + k + 129;
  if (exponent <= 0) return {};
  if (exponent > 255) return {{}, 205};
  return {encode(negative, exponent, q)};
}

// An exact value m * 2^k (m a non-zero integer) as real48 bytes, rounded as above.
inline outcome from_dyadic(const mpz_class& m, long k) {
  mpz_class magnitude = abs(m);
  return rounded(m < 0, magnitude, 1, k);
}

// The exact value of six bytes.
inline mpq_class value_of(const bytes_type& b) {
  return decode(b).value();
}

// The real48 nearest to an exact rational, rounded as above (zero for zero).
inline outcome nearest_of(const mpq_class& v) {
  if (v == 0) return {};
  return rounded(v < 0, abs(v.get_num()), v.get_den(), 0);
}

// 10^m, exactly.
inline mpz_class ten_to(unsigned long m) {
  mpz_class p;
  mpz_ui_pow_ui(p.get_mpz_t(), 10, m);
  return p;
}

inline bytes_type negated(bytes_type b) {
  if (b[0] != 0) b[5] = static_cast<std::uint8_t>(b[5] ^ 0x80u);
  return b;
}

inline outcome add(const bytes_type& xb, const bytes_type& yb) {
  operand x = decode(xb), y = decode(yb);
  if (y.zero) return x.zero ? outcome{} : outcome{xb};
  if (x.zero) return {yb};
  // A has the smaller exponent (x on a tie), B the larger.
  const bool x_is_a = x.exponent <= y.exponent;
  const operand& a = x_is_a ? x : y;
  const operand& b = x_is_a ? y : x;
  if (b.exponent - a.exponent > 40) return {x_is_a ? yb : xb};
  // The last place of B's 48-bit field has weight 2^(e_B - 176). Of A only the part on that
  // grid takes part: its exact value truncated toward zero to a multiple of the grid step.
  long grid = b.exponent - 176;
  auto on_grid = [grid](const operand& v) {
    mpz_class units = shifted(v.significand, v.exponent - 168 - grid);
    return v.negative ? mpz_class(-units) : units;
  };
  mpz_class sum = on_grid(a) + on_grid(b);
  if (sum == 0) return {};
  bool negative = sum < 0;
  mpz_class m = abs(sum);
  if (bit_length(m) > 48) {  // one more place than the field holds: its last bit is lost
    m >>= 1;
    ++grid;
  }
  // Normalising below the smallest exponent gives zero before any rounding.
  if (bit_length(m) - 1 + grid + 129 <= 0) return {};
  return rounded(negative, m, 1, grid);
}

inline outcome subtract(const bytes_type& x, const bytes_type& y) {
  return add(x, negated(y));
}

inline outcome multiply(const bytes_type& xb, const bytes_type& yb) {
  operand x = decode(xb), y = decode(yb);
  if (x.zero || y.zero) return {};
  mpz_class p = x.significand * y.significand;
  return rounded(x.negative != y.negative, p, 1, x.exponent - 168 + y.exponent - 168);
}

inline outcome divide(const bytes_type& xb, const bytes_type& yb) {
  operand x = decode(xb), y = decode(yb);
  if (y.zero) return {{}, 200};
  if (x.zero) return {};
  return rounded(x.negative != y.negative, x.significand, y.significand, x.exponent - y.exponent);
}

// -1, 0 or 1 as the numbers compare.
inline int compare(const bytes_type& x, const bytes_type& y) {
  int c = cmp(decode(x).value(), decode(y).value());
  return (c > 0) - (c < 0);
}

// |x|: the sign bit cleared.
inline bytes_type absolute(bytes_type b) {
  b[5] = static_cast<std::uint8_t>(b[5] & 0x7Fu);
  return b;
}

inline outcome from_int(std::int32_t n) {
  if (n == 0) return {};
  return from_dyadic(mpz_class(static_cast<long>(n)), 0);
}

// The nearest 32-bit integer, halves away from zero; error 207 outside the range.
struct round_outcome {
  long value = 0;
  int error = 0;
};
inline round_outcome round_to_int(const bytes_type& xb) {
  mpq_class v = decode(xb).value();
  mpq_class h = abs(v) + mpq_class(1, 2);
  mpz_class n = h.get_num() / h.get_den();  // floor, h being positive
  if (v < 0) n = -n;
  if (n < -2147483648L || n > 2147483647L) return {0, 207};
  return {n.get_si(), 0};
}

inline bytes_type int_part(const bytes_type& xb) {
  mpq_class v = decode(xb).value();
  mpz_class t = v.get_num() / v.get_den();  // truncation toward zero
  if (t == 0) return {};
  outcome r = from_dyadic(t, 0);  // exact: t has at most 40 bits
  return r.bytes;
}

// The real48 nearest to a double; NaN is error 207, an infinity error 205. As for a product,
// only a rounded magnitude below 2^-128 is zero: a double less than half a unit below it gives
// the smallest value.
inline outcome nearest(double d) {
  if (std::isnan(d)) return {{}, 207};
  if (std::isinf(d)) return {{}, 205};
  if (d == 0) return {};
  mpq_class v(d);  // exact
  bool negative = v < 0;
  mpz_class num = abs(v.get_num());
  return rounded(negative, num, v.get_den(), 0);
}

// The powers of ten of the written and read forms: T[j], the real48 nearest to 10^(4j), for the
// multiple of 4 at or below m, then multiplied by 10 a further (m mod 4) times, each product
// rounded. m from 0 to 38.
inline bytes_type decimal_table_entry(int j) {
  return nearest_of(mpq_class(ten_to(static_cast<unsigned long>(4 * j)))).bytes;
}
inline bytes_type power_of_ten(int m) {
  bytes_type p = decimal_table_entry(m / 4);
  const bytes_type ten = from_int(10).bytes;
  for (int i = 0; i < m % 4; ++i) p = multiply(p, ten).bytes;
  return p;
}

}  // namespace real48_oracle
