// real48: the six-byte binary floating type in which every program of the suite computes.
//
// Layout, bytes 0 to 5:
//   byte 0      exponent e, bias 129; e = 0 means zero whatever the other bytes hold
//   bytes 1..4  fraction bits 0..31 (least significant first)
//   byte 5      bits 0..6: fraction bits 32..38; bit 7: the sign, 1 for negative
// A non-zero value is (-1)^sign * (1 + f/2^39) * 2^(e - 129): 40 significant bits, no negative
// zero, no infinities, no not-a-number, nothing below 2^-128.
//
// Every operation rounds on its own and is defined to the bit; none of them goes through the
// host's floating point. The try_* kernels report a failure as an error number in their result;
// the operators and named functions built on them leave through raise_run_error() instead, so a
// failing operation never returns a value.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "console_io/run_error.hpp"

#if defined(__GNUC__)
#define CONSOLE_IO_INLINE inline __attribute__((always_inline))
#else
#define CONSOLE_IO_INLINE inline
#endif

namespace console_io {

class real48;

// The outcome of a kernel: a value, or an error number (200, 205 or 207) and no value.
struct arith_result;

class real48 {
 public:
  using bytes_type = std::array<std::uint8_t, 6>;

  static constexpr std::uint64_t fraction_mask = (std::uint64_t{1} << 39) - 1;
  static constexpr std::uint64_t hidden_bit = std::uint64_t{1} << 39;

  // Zero.
  constexpr real48() noexcept = default;

  // The exact value of a 32-bit signed integer. Implicit, so that K * WT reads as it is written.
  constexpr real48(std::int32_t n) noexcept;  // NOLINT(google-explicit-constructor)

  // A host floating value would convert inexactly and silently: say real48::nearest(x) instead.
  real48(double) = delete;
  real48(float) = delete;
  real48(long double) = delete;

  static constexpr real48 from_bytes(const bytes_type& b) noexcept {
    real48 r;
    for (int i = 0; i < 6; ++i) r.b_[i] = b[i];
    return r;
  }
  constexpr bytes_type bytes() const noexcept {
    return {b_[0], b_[1], b_[2], b_[3], b_[4], b_[5]};
  }

  // The value with these fields: exponent byte 1..255, 39-bit fraction (or exponent 0: zero).
  static constexpr real48 from_fields(bool negative, unsigned exponent,
                                      std::uint64_t fraction) noexcept {
    if (exponent == 0) return real48{};
    return from_word(exponent | ((fraction & fraction_mask) << 8) |
                     (std::uint64_t{negative} << 47));
  }

  constexpr unsigned exponent() const noexcept { return b_[0]; }
  constexpr std::uint64_t fraction() const noexcept { return (word() >> 8) & fraction_mask; }
  constexpr bool sign_bit() const noexcept { return (b_[5] & 0x80) != 0; }
  constexpr bool is_zero() const noexcept { return b_[0] == 0; }
  constexpr bool is_negative() const noexcept { return !is_zero() && sign_bit(); }
  // The 40-bit significand 2^39 + f of a non-zero value.
  constexpr std::uint64_t significand() const noexcept { return hidden_bit | fraction(); }

  // The value itself: every real48 is exactly a double.
  constexpr double to_double() const noexcept;
  // The real48 nearest to x, halfway cases away from zero; a magnitude that does not round up to
  // 2^-128 gives zero.
  // Raises 205 for a magnitude beyond the range or an infinity, 207 for not-a-number.
  static real48 nearest(double x);

  // All six bytes as the low 48 bits of a word: the exponent in bits 0..7.
  constexpr std::uint64_t word() const noexcept {
    return std::uint64_t{b_[0]} | std::uint64_t{b_[1]} << 8 | std::uint64_t{b_[2]} << 16 |
           std::uint64_t{b_[3]} << 24 | std::uint64_t{b_[4]} << 32 | std::uint64_t{b_[5]} << 40;
  }
  static constexpr real48 from_word(std::uint64_t w) noexcept {
    real48 r;
    for (int i = 0; i < 6; ++i) r.b_[i] = static_cast<std::uint8_t>(w >> (8 * i));
    return r;
  }

 private:
  std::uint8_t b_[6]{};
};

static_assert(sizeof(real48) == 6, "real48 is exactly six bytes");

struct arith_result {
  real48 value;
  int error = 0;  // 0, or the run-time error number of the failure
};

// The constants of the system, by their bytes.
inline constexpr real48 half_pi = real48::from_bytes({0x81, 0x21, 0xA2, 0xDA, 0x0F, 0x49});
inline constexpr real48 pi = real48::from_bytes({0x82, 0x21, 0xA2, 0xDA, 0x0F, 0x49});
inline constexpr real48 two_pi = real48::from_bytes({0x83, 0x21, 0xA2, 0xDA, 0x0F, 0x49});

namespace detail {

inline constexpr real48 zero{};
inline constexpr int overflow = 205;

// A non-zero result from its sign, exponent (1..255 already checked) and 40-bit significand.
constexpr real48 pack(bool negative, int exponent, std::uint64_t significand) noexcept {
  return real48::from_word(static_cast<std::uint64_t>(exponent) |
                           ((significand & real48::fraction_mask) << 8) |
                           (std::uint64_t{negative} << 47));
}

// A zero whatever its other bytes is given back as six zero bytes.
constexpr real48 canonical(real48 x) noexcept { return x.is_zero() ? zero : x; }

// The key that orders real48 values as the numbers they stand for: 0 for every zero, otherwise
// the 47 bits of exponent and fraction, negated for a negative value.
constexpr std::int64_t order_key(real48 x) noexcept {
  if (x.is_zero()) return 0;
  auto magnitude = static_cast<std::int64_t>((std::uint64_t{x.exponent()} << 39) | x.fraction());
  return x.sign_bit() ? -magnitude : magnitude;
}

}  // namespace detail

constexpr real48::real48(std::int32_t n) noexcept {
  if (n == 0) return;
  // |n| as unsigned, so that -2^31 needs no special case.
  std::uint32_t magnitude = n < 0 ? 0u - static_cast<std::uint32_t>(n) : static_cast<std::uint32_t>(n);
  int top = 31 - std::countl_zero(magnitude);  // position of the highest 1 bit
  std::uint64_t significand = std::uint64_t{magnitude} << (39 - top);
  *this = detail::pack(n < 0, 129 + top, significand);
}

constexpr double real48::to_double() const noexcept {
  if (is_zero()) return 0.0;
  // Same hidden-bit layout: only the exponent bias (1023 against 129) and the width differ.
  std::uint64_t bits = (std::uint64_t{sign_bit()} << 63) |
                       (std::uint64_t{exponent() + 1023u - 129u} << 52) | (fraction() << 13);
  return std::bit_cast<double>(bits);
}

constexpr real48 operator-(real48 x) noexcept {
  if (x.is_zero()) return x;  // zero stays zero: no negative zero ever arises
  return real48::from_word(x.word() ^ (std::uint64_t{1} << 47));
}

constexpr real48 abs(real48 x) noexcept {
  return x.is_negative() ? -x : detail::canonical(x);
}

// Addition in the 48-bit working form: the 40 significant bits with the leading 1 at bit 47 and
// 8 further bits below them. Alignment drops what leaves the field; those bits take no part in
// the rounding, which adds half a unit of the 40th bit (128) and keeps bits 8..46.
constexpr arith_result try_add(real48 x, real48 y) noexcept {
  if (y.is_zero()) return {detail::canonical(x)};
  if (x.is_zero()) return {y};

  // A has the smaller exponent, B the other; on equal exponents A is x.
  real48 a = x, b = y;
  if (x.exponent() > y.exponent()) a = y, b = x;
  unsigned d = b.exponent() - a.exponent();
  if (d > 40) return {b};

  std::uint64_t ma = (a.significand() << 8) >> d;
  std::uint64_t mb = b.significand() << 8;
  int e = static_cast<int>(b.exponent());
  bool negative;
  std::uint64_t m;
  if (a.sign_bit() == b.sign_bit()) {
    negative = a.sign_bit();
    m = ma + mb;
    if (m >> 48) {  // a 49th bit: shift it back, the lowest bit is dropped
      m >>= 1;
      ++e;
    }
  } else {
    if (ma >= mb) {
      m = ma - mb;
      negative = a.sign_bit();
    } else {
      m = mb - ma;
      negative = b.sign_bit();
    }
    if (m == 0) return {detail::zero};
    // Normalise until bit 47 is 1; reaching exponent 0 on the way is an underflow to zero.
    int shift = std::countl_zero(m) - 16;
    if (e <= shift) return {detail::zero};
    m <<= shift;
    e -= shift;
  }
  m += 128;
  if (m >> 48) {
    m >>= 1;
    ++e;
  }
  if (e > 255) return {detail::zero, detail::overflow};
  return {detail::pack(negative, e, m >> 8)};
}

constexpr arith_result try_sub(real48 x, real48 y) noexcept { return try_add(x, -y); }

// The exact product of the two 40-bit significands (below 2^80) rounded to 40 bits, halfway
// cases away from zero.
constexpr arith_result try_mul(real48 x, real48 y) noexcept {
  if (x.is_zero() || y.is_zero()) return {detail::zero};
  __extension__ using u128 = unsigned __int128;
  u128 p = static_cast<u128>(x.significand()) * y.significand();
  int e = static_cast<int>(x.exponent()) + static_cast<int>(y.exponent()) - 129;
  int drop = 39;
  if (p >> 79) {  // the significands' product is 2 or more
    ++e;
    drop = 40;
  }
  auto q = static_cast<std::uint64_t>((p + (u128{1} << (drop - 1))) >> drop);
  if (q >> 40) {  // rounding carried into a new leading bit
    q >>= 1;
    ++e;
  }
  if (e <= 0) return {detail::zero};
  if (e > 255) return {detail::zero, detail::overflow};
  return {detail::pack(x.sign_bit() != y.sign_bit(), e, q)};
}

// The exact quotient of the significands rounded to 40 bits, halfway cases away from zero: a
// quotient of 41 bits is formed by truncation, and its last bit, one or zero, decides.
constexpr arith_result try_div(real48 x, real48 y) noexcept {
  if (y.is_zero()) return {detail::zero, 200};
  if (x.is_zero()) return {detail::zero};
  std::uint64_t sx = x.significand(), sy = y.significand();
  int e = static_cast<int>(x.exponent()) - static_cast<int>(y.exponent()) + 129;
  int scale = 40;  // sx/sy in [1, 2): a quotient of 41 bits is sx * 2^40 / sy
  if (sx < sy) {
    --e;
    scale = 41;
  }
  // Long division in two 64-bit steps: sx * 2^23 fits in 63 bits, and so does the remainder
  // (below 2^40) shifted by the remaining 17 or 18 places.
  std::uint64_t n1 = sx << 23;
  std::uint64_t q1 = n1 / sy, r1 = n1 % sy;
  int rest = scale - 23;
  std::uint64_t q = (q1 << rest) | ((r1 << rest) / sy);
  q = (q + 1) >> 1;
  if (q >> 40) {
    q >>= 1;
    ++e;
  }
  if (e <= 0) return {detail::zero};
  if (e > 255) return {detail::zero, detail::overflow};
  return {detail::pack(x.sign_bit() != y.sign_bit(), e, q)};
}

// The 32-bit integer nearest to x, halves away from zero; 207 outside -2^31..2^31-1.
struct round_result {
  std::int32_t value = 0;
  int error = 0;
};
constexpr round_result try_round(real48 x) noexcept {
  if (x.exponent() < 128) return {};  // zero, or a magnitude below 0.5
  if (x.exponent() > 160) return {0, 207};  // a magnitude of 2^32 or more
  // |x| = significand * 2^(e - 168); e <= 160 leaves at least 8 bits to drop.
  int drop = 168 - static_cast<int>(x.exponent());
  std::uint64_t magnitude = (x.significand() + (std::uint64_t{1} << (drop - 1))) >> drop;
  if (x.sign_bit()) {
    if (magnitude > std::uint64_t{1} << 31) return {0, 207};
    return {static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(magnitude))};
  }
  if (magnitude > 0x7FFFFFFFu) return {0, 207};
  return {static_cast<std::int32_t>(magnitude)};
}

// x with every fraction bit of weight below 1 cleared, its sign kept. Never fails.
constexpr real48 int_part(real48 x) noexcept {
  if (x.exponent() < 129) return detail::zero;  // zero, or a magnitude below 1
  if (x.exponent() >= 168) return x;            // 2^39 or more: an integer already
  int drop = 168 - static_cast<int>(x.exponent());
  return real48::from_word(x.word() & ~(((std::uint64_t{1} << drop) - 1) << 8));
}

// Comparisons by numeric value; all zeros are equal. They never fail.
constexpr bool operator==(real48 x, real48 y) noexcept {
  return detail::order_key(x) == detail::order_key(y);
}
constexpr auto operator<=>(real48 x, real48 y) noexcept {
  return detail::order_key(x) <=> detail::order_key(y);
}

// The failing forms: each leaves through raise_run_error(), which records the place of the
// statement that called the operation (the operators are always inlined into it).
CONSOLE_IO_INLINE real48 checked(arith_result r) {
  if (r.error != 0) [[unlikely]]
    raise_run_error(r.error);
  return r.value;
}
CONSOLE_IO_INLINE real48 operator+(real48 x, real48 y) { return checked(try_add(x, y)); }
CONSOLE_IO_INLINE real48 operator-(real48 x, real48 y) { return checked(try_sub(x, y)); }
CONSOLE_IO_INLINE real48 operator*(real48 x, real48 y) { return checked(try_mul(x, y)); }
CONSOLE_IO_INLINE real48 operator/(real48 x, real48 y) { return checked(try_div(x, y)); }
CONSOLE_IO_INLINE real48& operator+=(real48& x, real48 y) { return x = x + y; }
CONSOLE_IO_INLINE real48& operator-=(real48& x, real48 y) { return x = x - y; }
CONSOLE_IO_INLINE real48& operator*=(real48& x, real48 y) { return x = x * y; }
CONSOLE_IO_INLINE real48& operator/=(real48& x, real48 y) { return x = x / y; }
CONSOLE_IO_INLINE std::int32_t round(real48 x) {
  round_result r = try_round(x);
  if (r.error != 0) [[unlikely]]
    raise_run_error(r.error);
  return r.value;
}

// The real48 nearest to x, or the error that nearest() raises.
arith_result try_nearest(double x) noexcept;

inline real48 real48::nearest(double x) { return checked(try_nearest(x)); }

}  // namespace console_io
