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
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "console_io/detail/real48_layout.hpp"
#include "console_io/run_error.hpp"

#if defined(__GNUC__)
#define CONSOLE_IO_INLINE inline __attribute__((always_inline))
#define CONSOLE_IO_PACKED __attribute__((packed))
#else
#define CONSOLE_IO_INLINE inline
#define CONSOLE_IO_PACKED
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
  // The exponent byte of the values in [1, 2), and the one from which a value holds no bit of
  // weight below 1 (see detail/real48_layout.hpp).
  static constexpr int exponent_bias = detail::exponent_bias;
  static constexpr int integer_exponent = detail::integer_exponent;

  // Zero.
  constexpr real48() noexcept = default;

  // The exact value of a 32-bit signed integer. Implicit, so that K * WT reads as it is written.
  constexpr real48(std::int32_t n) noexcept;  // NOLINT(google-explicit-constructor)

  // A host floating value would convert inexactly and silently: say real48::nearest(x) instead.
  real48(double) = delete;
  real48(float) = delete;
  real48(long double) = delete;

  static constexpr real48 from_bytes(const bytes_type& b) noexcept {
    std::uint64_t w = 0;
    for (int i = 0; i < 6; ++i) w |= std::uint64_t{b[static_cast<std::size_t>(i)]} << (8 * i);
    return from_word(w);
  }
  constexpr bytes_type bytes() const noexcept {
    bytes_type b{};
    const std::uint64_t w = word();
    for (int i = 0; i < 6; ++i)
      b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(w >> (8 * i));
    return b;
  }

  // The value with these fields: exponent byte 1..255, 39-bit fraction (or exponent 0: zero).
  static constexpr real48 from_fields(bool negative, unsigned exponent,
                                      std::uint64_t fraction) noexcept;

  constexpr unsigned exponent() const noexcept { return low_ & 0xFF; }
  constexpr std::uint64_t fraction() const noexcept { return (word() >> 8) & fraction_mask; }
  constexpr bool sign_bit() const noexcept { return (high_ & 0x8000) != 0; }
  constexpr bool is_zero() const noexcept { return (low_ & 0xFF) == 0; }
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
  constexpr std::uint64_t word() const noexcept { return low_ | std::uint64_t{high_} << 32; }
  static constexpr real48 from_word(std::uint64_t w) noexcept {
    real48 r;
    r.low_ = static_cast<std::uint32_t>(w);
    r.high_ = static_cast<std::uint16_t>(w >> 32);
    return r;
  }

 private:
  // The six bytes as the low four and the high two of one word: in memory they lie exactly as
  // the layout above says (the host is little-endian), and in registers the kernels can hold a
  // value whole instead of byte by byte.
  std::uint32_t low_ = 0;
  std::uint16_t high_ = 0;
} CONSOLE_IO_PACKED;

static_assert(sizeof(real48) == 6 && alignof(real48) == 1, "real48 is exactly six bytes");
static_assert(std::endian::native == std::endian::little,
              "the bytes of real48 lie as a little-endian word");

struct arith_result {
  real48 value;
  int error = 0;  // 0, or the run-time error number of the failure
};

// The constants of the system, by their bytes (detail/real48_layout.hpp).
inline constexpr real48 half_pi = real48::from_bytes(std::to_array(detail::half_pi_bytes.b));
inline constexpr real48 pi = real48::from_bytes(std::to_array(detail::pi_bytes.b));
inline constexpr real48 two_pi = real48::from_bytes(std::to_array(detail::two_pi_bytes.b));

}  // namespace console_io

// The kernels on the working form (detail::), on which every operation below is built.
#define CONSOLE_IO_REAL48_KERNELS_FROM_REAL48
#include "console_io/detail/kernels.hpp"
#undef CONSOLE_IO_REAL48_KERNELS_FROM_REAL48

namespace console_io {

constexpr real48 real48::from_fields(bool negative, unsigned exponent,
                                     std::uint64_t fraction) noexcept {
  if (exponent == 0) return real48{};
  return detail::pack({((fraction & fraction_mask) << 8) | detail::leading_one,
                       static_cast<std::int32_t>(exponent & 0xFF), std::uint32_t{negative}});
}

constexpr real48::real48(std::int32_t n) noexcept {
  if (n == 0) return;
  // |n| as unsigned, so that -2^31 needs no special case.
  const std::uint32_t magnitude =
      n < 0 ? 0u - static_cast<std::uint32_t>(n) : static_cast<std::uint32_t>(n);
  *this = detail::pack(detail::from_magnitude(n < 0, magnitude));
}

constexpr double real48::to_double() const noexcept {
  if (is_zero()) return 0.0;
  // Same hidden-bit layout: only the exponent bias (1023 against 129) and the width differ.
  std::uint64_t bits =
      (std::uint64_t{sign_bit()} << 63) |
      (std::uint64_t{exponent() + 1023u - static_cast<unsigned>(exponent_bias)} << 52) |
      (fraction() << 13);
  return std::bit_cast<double>(bits);
}

// Every zero, whatever its other bytes, gives six zero bytes; no negative zero ever arises.
constexpr real48 operator-(real48 x) noexcept {
  return detail::pack(detail::negate(detail::unpack(x)));
}

constexpr real48 abs(real48 x) noexcept {
  return detail::pack(detail::absolute(detail::unpack(x)));
}

constexpr arith_result try_add(real48 x, real48 y) noexcept {
  return detail::packed(detail::add(detail::unpack(x), detail::unpack(y)));
}

constexpr arith_result try_sub(real48 x, real48 y) noexcept {
  return detail::packed(detail::sub(detail::unpack(x), detail::unpack(y)));
}

constexpr arith_result try_mul(real48 x, real48 y) noexcept {
  return detail::packed(detail::mul(detail::unpack(x), detail::unpack(y)));
}

constexpr arith_result try_div(real48 x, real48 y) noexcept {
  return detail::packed(detail::div(detail::unpack(x), detail::unpack(y)));
}

// The 32-bit integer nearest to x, halves away from zero; 207 outside -2^31..2^31-1.
struct round_result {
  std::int32_t value = 0;
  int error = 0;
};
constexpr round_result try_round(real48 x) noexcept {
  const int e = static_cast<int>(x.exponent());
  if (e < real48::exponent_bias - 1) return {};  // zero, or a magnitude below 0.5
  if (e > real48::exponent_bias + 31) return {0, error_invalid_operation};  // 2^32 or more
  // |x| = significand * 2^(e - 168); e <= 160 leaves at least 8 bits to drop.
  int drop = real48::integer_exponent - e;
  std::uint64_t magnitude = (x.significand() + (std::uint64_t{1} << (drop - 1))) >> drop;
  if (x.sign_bit()) {
    if (magnitude > std::uint64_t{1} << 31) return {0, error_invalid_operation};
    return {static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(magnitude))};
  }
  if (magnitude > 0x7FFFFFFFu) return {0, error_invalid_operation};
  return {static_cast<std::int32_t>(magnitude)};
}

// x with every fraction bit of weight below 1 cleared, its sign kept. Never fails.
constexpr real48 int_part(real48 x) noexcept {
  const int e = static_cast<int>(x.exponent());
  if (e < real48::exponent_bias) return real48{};  // zero, or a magnitude below 1
  if (e >= real48::integer_exponent) return x;     // 2^39 or more: an integer already
  int drop = real48::integer_exponent - e;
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
CONSOLE_IO_INLINE real48 operator+(real48 x, real48 y) {
  return checked(try_add(x, y));
}
CONSOLE_IO_INLINE real48 operator-(real48 x, real48 y) {
  return checked(try_sub(x, y));
}
CONSOLE_IO_INLINE real48 operator*(real48 x, real48 y) {
  return checked(try_mul(x, y));
}
CONSOLE_IO_INLINE real48 operator/(real48 x, real48 y) {
  return checked(try_div(x, y));
}
CONSOLE_IO_INLINE real48& operator+=(real48& x, real48 y) {
  return x = x + y;
}
CONSOLE_IO_INLINE real48& operator-=(real48& x, real48 y) {
  return x = x - y;
}
CONSOLE_IO_INLINE real48& operator*=(real48& x, real48 y) {
  return x = x * y;
}
CONSOLE_IO_INLINE real48& operator/=(real48& x, real48 y) {
  return x = x / y;
}
CONSOLE_IO_INLINE std::int32_t round(real48 x) {
  round_result r = try_round(x);
  if (r.error != 0) [[unlikely]]
    raise_run_error(r.error);
  return r.value;
}

// The real48 nearest to x, or the error that nearest() raises.
arith_result try_nearest(double x) noexcept;

inline real48 real48::nearest(double x) {
  return checked(try_nearest(x));
}

}  // namespace console_io
