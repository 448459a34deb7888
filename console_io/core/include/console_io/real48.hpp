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
#include <cstddef>
#include <cstdint>
#include <type_traits>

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
                                      std::uint64_t fraction) noexcept {
    if (exponent == 0) return real48{};
    return from_word(exponent | ((fraction & fraction_mask) << 8) |
                     (std::uint64_t{negative} << 47));
  }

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

// The constants of the system, by their bytes.
inline constexpr real48 half_pi = real48::from_bytes({0x81, 0x21, 0xA2, 0xDA, 0x0F, 0x49});
inline constexpr real48 pi = real48::from_bytes({0x82, 0x21, 0xA2, 0xDA, 0x0F, 0x49});
inline constexpr real48 two_pi = real48::from_bytes({0x83, 0x21, 0xA2, 0xDA, 0x0F, 0x49});

namespace detail {

inline constexpr real48 zero{};

// A non-zero result from its sign, exponent (1..255 already checked) and 40-bit significand.
constexpr real48 pack(bool negative, int exponent, std::uint64_t significand) noexcept {
  return real48::from_word(static_cast<std::uint64_t>(exponent) |
                           ((significand & real48::fraction_mask) << 8) |
                           (std::uint64_t{negative} << 47));
}

// A zero whatever its other bytes is given back as six zero bytes.
constexpr real48 canonical(real48 x) noexcept {
  return x.is_zero() ? zero : x;
}

// The key that orders real48 values as the numbers they stand for: 0 for every zero, otherwise
// the 47 bits of exponent and fraction, negated for a negative value.
constexpr std::int64_t order_key(real48 x) noexcept {
  const std::uint64_t w = x.word();
  const std::uint64_t exponent = w & 0xFF;
  auto magnitude = static_cast<std::int64_t>((exponent << 39) | ((w >> 8) & real48::fraction_mask));
  magnitude = exponent == 0 ? 0 : magnitude;
  return (w >> 47) != 0 ? -magnitude : magnitude;
}

}  // namespace detail

constexpr real48::real48(std::int32_t n) noexcept {
  if (n == 0) return;
  // |n| as unsigned, so that -2^31 needs no special case.
  std::uint32_t magnitude =
      n < 0 ? 0u - static_cast<std::uint32_t>(n) : static_cast<std::uint32_t>(n);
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
  // Zero stays zero, its bytes untouched: no negative zero ever arises.
  const std::uint64_t w = x.word();
  return real48::from_word(w ^ (std::uint64_t{(w & 0xFF) != 0} << 47));
}

constexpr real48 abs(real48 x) noexcept {
  return x.is_negative() ? -x : detail::canonical(x);
}

namespace detail {

// The kernels work on the value as one word (see word()): the exponent in bits 0..7, the
// fraction in bits 8..46, the sign in bit 47. Their selections are written so that the compiler
// can make them conditional moves: random operands would make branches on them mispredict.
inline constexpr std::uint64_t fraction_field = real48::fraction_mask << 8;
inline constexpr std::uint64_t sign_field = std::uint64_t{1} << 47;

constexpr unsigned exponent_of(std::uint64_t w) noexcept {
  return static_cast<unsigned>(w & 0xFF);
}
// The 40-bit significand with its leading 1 at bit 47 and eight zero bits below it.
constexpr std::uint64_t working_significand(std::uint64_t w) noexcept {
  return (w & fraction_field) | sign_field;
}
// The 40-bit significand 2^39 + f.
constexpr std::uint64_t significand_of(std::uint64_t w) noexcept {
  return ((w >> 8) & real48::fraction_mask) | real48::hidden_bit;
}

// The word of a non-zero result: exponent (1..255 already checked), the fraction taken from the
// 40-bit significand, the sign.
constexpr std::uint64_t word_of(bool negative, unsigned exponent,
                                std::uint64_t significand) noexcept {
  return exponent | ((significand << 8) & fraction_field) | (std::uint64_t{negative} << 47);
}

// What the kernels give back: the six bytes of the result as a word (see word()), or an error
// number and a zero word. Chains of operations inside the library keep their values as words,
// so that nothing is taken apart and put together again between one operation and the next.
struct word_result {
  std::uint64_t word = 0;
  int error = 0;
};
constexpr arith_result result_of(word_result r) noexcept {
  return {real48::from_word(r.word), r.error};
}
// The negation of a value held as a word; zero stays zero.
constexpr std::uint64_t negated_word(std::uint64_t w) noexcept {
  return w ^ (std::uint64_t{(w & 0xFF) != 0} << 47);
}
}  // namespace detail

// Addition in the 48-bit working form: the 40 significant bits with the leading 1 at bit 47 and
// 8 further bits below them. Alignment drops what leaves the field; those bits take no part in
// the rounding, which adds half a unit of the 40th bit (128) and keeps bits 8..46.
//
// Only unlike signs with exponents at most one apart can cancel more than one leading bit; every
// other sum or difference lies in [2^46, 2^49) and moves by at most one place, without a count of
// leading zeros. That rare case takes a branch of its own.
namespace detail {
constexpr word_result add_words(std::uint64_t wx, std::uint64_t wy) noexcept {
  const unsigned ex = detail::exponent_of(wx), ey = detail::exponent_of(wy);
  if (ey == 0) return {ex == 0 ? 0 : wx};  // a zero is given back as zeros
  if (ex == 0) return {wy};

  // A has the smaller exponent, B the other; on equal exponents A is x.
  const bool swap = ex > ey;
  const std::uint64_t mx = detail::working_significand(wx), my = detail::working_significand(wy);
  const std::uint64_t wb = swap ? wx : wy;
  const unsigned d = swap ? ex - ey : ey - ex;
  if (d > 40) return {wb};
  const std::uint64_t ma = (swap ? my : mx) >> d;
  const std::uint64_t mb = swap ? mx : my;
  const unsigned eb = swap ? ex : ey;
  const bool like = ((wx ^ wy) >> 47) == 0;

  std::uint64_t m;
  int e;
  std::uint64_t sign;
  if (like || d >= 2) [[likely]] {
    // A sum lies in [2^47, 2^49); with d >= 2, mb >= 2^47 > 2 * ma, so mb - ma lies in
    // [2^46, 2^48). k is the place of the leading 1 less 46: the result moves by k - 1, and a
    // move to the right drops the lowest bit.
    m = like ? ma + mb : mb - ma;
    const unsigned k = unsigned{(m >> 47) != 0} + static_cast<unsigned>(m >> 48);
    m = (m << 1) >> k;
    e = static_cast<int>(eb + k) - 1;  // at least 2: no underflow here
    sign = wb & detail::sign_field;
  } else {
    // Unlike signs subtract the smaller magnitude from the larger, whose sign the result takes;
    // equal magnitudes cancel to zero.
    const auto t = static_cast<std::int64_t>(ma - mb);
    if (t == 0) return {0};
    const std::uint64_t wa = swap ? wy : wx;
    sign = (t > 0 ? wa : wb) & detail::sign_field;
    m = static_cast<std::uint64_t>(t > 0 ? t : -t);  // below 2^48
    // Each place moved left lowers the exponent; reaching 0 is an underflow to zero.
    const int lz = std::countl_zero(m) - 16;
    e = static_cast<int>(eb) - lz;
    if (e <= 0) return {0};
    m <<= lz;
  }
  // Rounding. A carry into a 49th bit leaves 2^48, whose bits 8..46 are zero as the fraction of
  // the halved magnitude is: only the exponent needs it.
  m += 128;
  e += static_cast<int>(m >> 48);
  if (e > 255) return {0, error_overflow};
  return {(m & detail::fraction_field) | static_cast<unsigned>(e) | sign};
}
// add_words(p, c) where the caller knows that c is non-zero and that p is zero or smaller with
// at most one leading place cancelled: p has the sign of c and an exponent byte not above c's,
// or p has the other sign and an exponent byte at least 2 below c's, or 1 below with |c| - |p| at
// least half the power of two below |c|. Such is the addition of a value known by its range to
// be the smaller, as a coefficient to the partial sum of a power series. Then c is always the
// larger operand and the result is the one add_words gives on its common path, without its swap
// and its count of leading zeros: in the last case add_words takes its cancellation path, where
// the difference mc - ma, at least 2^46 then, is normalised by one place or none just as here,
// with the same exponent. A zero p, and a p more than 40 places below c, leave ma = 0 and so mc,
// whose low eight bits are zero: the rounding changes nothing and c comes back, as add_words
// gives it. A sum or difference lies in [2^46, 2^49), so the exponent is at least c's less 1.
constexpr word_result add_to_larger_words(std::uint64_t wp, std::uint64_t wc) noexcept {
  const unsigned ep = detail::exponent_of(wp), ec = detail::exponent_of(wc);
  const unsigned d = ec - ep;
  const std::uint64_t mp = detail::working_significand(wp);
  const std::uint64_t ma = (d > 40 || ep == 0) ? 0 : mp >> (d & 63);
  const std::uint64_t mc = detail::working_significand(wc);
  const bool like = ((wp ^ wc) >> 47) == 0;
  std::uint64_t m = like ? mc + ma : mc - ma;
  const unsigned k = unsigned{(m >> 47) != 0} + static_cast<unsigned>(m >> 48);
  m = (m << 1) >> k;
  int e = static_cast<int>(ec + k) - 1;
  m += 128;
  e += static_cast<int>(m >> 48);
  if (e > 255) return {0, error_overflow};
  return {(m & detail::fraction_field) | static_cast<unsigned>(e) | (wc & detail::sign_field)};
}
}  // namespace detail

constexpr arith_result try_add(real48 x, real48 y) noexcept {
  return detail::result_of(detail::add_words(x.word(), y.word()));
}

constexpr arith_result try_sub(real48 x, real48 y) noexcept {
  return detail::result_of(detail::add_words(x.word(), detail::negated_word(y.word())));
}

// The exact product of the two 40-bit significands (below 2^80) rounded to 40 bits, halfway
// cases away from zero. With halves going away from zero the rounding needs no bit below the
// one that decides it, so the high word of one 64 x 64 multiplication is enough.
namespace detail {
constexpr word_result mul_words(std::uint64_t wx, std::uint64_t wy) noexcept {
  const unsigned ex = detail::exponent_of(wx), ey = detail::exponent_of(wy);
  if (ex == 0 || ey == 0) return {0};
  __extension__ using u128 = unsigned __int128;
  // The significands scaled by 2^24 and 2^2: the high word is the product shifted right by 38,
  // in [2^40, 2^42); bit 41 is set when the significands' product is 2 or more.
  const std::uint64_t a = detail::working_significand(wx) << 16;
  const std::uint64_t b = detail::working_significand(wy) >> 6;
  const auto h = static_cast<std::uint64_t>((static_cast<u128>(a) * b) >> 64);
  const auto top = static_cast<unsigned>(h >> 41);
  // Leading 1 at bit 41 in both cases; a doubled h has a zero at bit 0, so adding 2 and dropping
  // two bits rounds at the right place either way.
  const std::uint64_t q = ((top != 0 ? h : h << 1) + 2) >> 2;
  // A rounding carry gives 2^40, whose fraction bits are zero as they should be: only the
  // exponent takes it.
  const int e = static_cast<int>(ex + ey + top + static_cast<unsigned>(q >> 40)) - 129;
  if (e <= 0) return {0};
  if (e > 255) return {0, error_overflow};
  return {((q << 8) & detail::fraction_field) | static_cast<unsigned>(e) |
          ((wx ^ wy) & detail::sign_field)};
}
}  // namespace detail

constexpr arith_result try_mul(real48 x, real48 y) noexcept {
  return detail::result_of(detail::mul_words(x.word(), y.word()));
}

namespace detail {
// floor(n * 2^40 / d) and its remainder, for n, d in [2^39, 2^40): a quotient below 2^41.
struct quotient_remainder {
  std::uint64_t quotient, remainder;
};
constexpr quotient_remainder scaled_quotient(std::uint64_t n, std::uint64_t d) noexcept {
#if defined(__x86_64__)
  if (!std::is_constant_evaluated()) {
    // One division of the 128-bit n * 2^40 by d; the quotient fits the 64-bit result.
    std::uint64_t q, r;
    __asm__("divq %4" : "=a"(q), "=d"(r) : "a"(n << 40), "d"(n >> 24), "rm"(d) : "cc");
    return {q, r};
  }
#endif
  // Long division in two 64-bit steps: n * 2^23 fits in 63 bits, and so does the remainder
  // (below 2^40) shifted by the remaining 17 places.
  const std::uint64_t n1 = n << 23;
  const std::uint64_t q1 = n1 / d, r1 = n1 % d;
  const std::uint64_t n2 = r1 << 17;
  return {(q1 << 17) | (n2 / d), n2 % d};
}
}  // namespace detail

// The exact quotient of the significands rounded to 40 bits, halfway cases away from zero.
// q = floor(sx * 2^40 / sy) with remainder r is formed first, whatever the order of sx and sy, so
// that the division does not wait for their comparison. For sx >= sy, q has 41 bits and its last
// one, one or zero, decides the rounding. For sx < sy, q has 40 bits and the bit that decides is
// the next one of the quotient, floor(2r / sy), which is 1 exactly when 2r >= sy (r < sy).
namespace detail {
constexpr word_result div_words(std::uint64_t wx, std::uint64_t wy) noexcept {
  const unsigned ex = detail::exponent_of(wx), ey = detail::exponent_of(wy);
  if (ey == 0) return {0, error_division_by_zero};
  if (ex == 0) return {0};
  const std::uint64_t sx = detail::significand_of(wx), sy = detail::significand_of(wy);
  const unsigned below_one = sx < sy;
  const auto [q0, r] = detail::scaled_quotient(sx, sy);
  const std::uint64_t q = below_one ? q0 + std::uint64_t{2 * r >= sy} : (q0 + 1) >> 1;
  // A rounding carry gives 2^40, whose fraction bits are zero: only the exponent takes it.
  const auto carry = static_cast<unsigned>(q >> 40);
  const int e = static_cast<int>(ex + carry + 129) - static_cast<int>(ey + below_one);
  if (e <= 0) return {0};
  if (e > 255) return {0, error_overflow};
  return {detail::word_of(((wx ^ wy) >> 47) != 0, static_cast<unsigned>(e), q)};
}
}  // namespace detail

constexpr arith_result try_div(real48 x, real48 y) noexcept {
  return detail::result_of(detail::div_words(x.word(), y.word()));
}

// The 32-bit integer nearest to x, halves away from zero; 207 outside -2^31..2^31-1.
struct round_result {
  std::int32_t value = 0;
  int error = 0;
};
constexpr round_result try_round(real48 x) noexcept {
  if (x.exponent() < 128) return {};                            // zero, or a magnitude below 0.5
  if (x.exponent() > 160) return {0, error_invalid_operation};  // a magnitude of 2^32 or more
  // |x| = significand * 2^(e - 168); e <= 160 leaves at least 8 bits to drop.
  int drop = 168 - static_cast<int>(x.exponent());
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
