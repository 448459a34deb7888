// The kernels of real48 on its working form: the fields of a value held apart, every operation
// rounding exactly as the type is defined to. Part of real48.hpp, which includes it after the
// type itself; include that.
#pragma once

#if !defined(CONSOLE_IO_REAL48_KERNELS_FROM_REAL48)
#error "console_io/detail/kernels.hpp is a part of console_io/real48.hpp: include that instead"
#endif

#include <bit>
#include <cassert>
#include <cstdint>
#include <type_traits>

#include "console_io/run_error.hpp"

namespace console_io {

// The working form of the kernels. A value in a chain of operations is held with its fields
// apart, so that no step takes it out of its six bytes or puts it back: only where a value is
// stored, or leaves the core, is it packed (pack()). Every operation still rounds exactly as the
// type is defined to: the form changes where the bits are kept, never what they are.
namespace detail {

// Bits 8..46 of a word (see real48::word()) hold the fraction, bit 47 the sign; in the working
// significand bits 8..46 hold the same fraction and bit 47 the leading 1.
inline constexpr std::uint64_t fraction_field = real48::fraction_mask << 8;
inline constexpr std::uint64_t leading_one = std::uint64_t{1} << 47;

struct unpacked {
  // The 40-bit significand with its leading 1 at bit 47 and bits 0..7 zero; 0 for zero.
  std::uint64_t significand = 0;
  // The exponent byte, 1..255; 0 for zero.
  std::int32_t exponent = 0;
  // 1 for a negative value; 0 for a positive one and for zero.
  std::uint32_t negative = 0;
};

// An outcome in the working form: a value, or an error number (200 or 205) and a zero.
struct unpacked_result {
  unpacked value;
  int error = 0;
};

// lhs > rhs ? a : b and lhs == rhs ? a : b as conditional moves. The kernels choose between
// values by the signs, exponents and magnitudes of their operands, which the branch predictor
// cannot learn when the operands do not repeat: a mispredicted branch costs more than the work
// both sides do together. clang takes the hint; g++ would still branch on several selections
// made by one condition, so it is given the instruction itself.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define CONSOLE_IO_CMOV_ASM 1
#endif
template <class T>
CONSOLE_IO_INLINE constexpr T if_greater(std::int32_t lhs, std::int32_t rhs, T a, T b) noexcept {
  static_assert(sizeof(T) == 4 || sizeof(T) == 8);
#if defined(CONSOLE_IO_CMOV_ASM)
  if (!std::is_constant_evaluated()) {
    __asm__("cmpl %[r], %[l]\n\tcmovg %[a], %[b]"
            : [b] "+r"(b)
            : [l] "r"(lhs), [r] "ri"(rhs), [a] "rm"(a)
            : "cc");
    return b;
  }
#elif defined(__clang__)
  return __builtin_unpredictable(lhs > rhs) ? a : b;
#endif
  return lhs > rhs ? a : b;
}
template <class T>
CONSOLE_IO_INLINE constexpr T if_equal(std::uint32_t lhs, std::uint32_t rhs, T a, T b) noexcept {
  static_assert(sizeof(T) == 4 || sizeof(T) == 8);
#if defined(CONSOLE_IO_CMOV_ASM)
  if (!std::is_constant_evaluated()) {
    __asm__("cmpl %[r], %[l]\n\tcmove %[a], %[b]"
            : [b] "+r"(b)
            : [l] "r"(lhs), [r] "ri"(rhs), [a] "rm"(a)
            : "cc");
    return b;
  }
#elif defined(__clang__)
  return __builtin_unpredictable(lhs == rhs) ? a : b;
#endif
  return lhs == rhs ? a : b;
}

template <class T>
CONSOLE_IO_INLINE constexpr T choose(bool c, T a, T b) noexcept {
  static_assert(sizeof(T) == 4 || sizeof(T) == 8);
#if defined(CONSOLE_IO_CMOV_ASM)
  if (!std::is_constant_evaluated()) {
    __asm__("testb %b[c], %b[c]\n\tcmovne %[a], %[b]"
            : [b] "+r"(b)
            : [c] "q"(c), [a] "rm"(a)
            : "cc");
    return b;
  }
#elif defined(__clang__)
  return __builtin_unpredictable(c) ? a : b;
#endif
  return c ? a : b;
}

// The fields of x. A zero, whatever its other bytes, becomes the one zero of the working form.
constexpr unpacked unpack(real48 x) noexcept {
  const std::uint64_t w = x.word();
  const auto e = static_cast<std::int32_t>(w & 0xFF);
  if (e == 0) return {};
  return {(w & fraction_field) | leading_one, e, static_cast<std::uint32_t>(w >> 47) & 1};
}

// The six bytes of a value in the working form: the one place where a value is put together.
constexpr real48 pack(unpacked u) noexcept {
  return real48::from_word((u.significand & fraction_field) |
                           static_cast<std::uint64_t>(static_cast<std::uint32_t>(u.exponent)) |
                           (std::uint64_t{u.negative} << 47));
}

// The one ending of +, -, *, / and of the conversion from double. m holds the exact result's
// significand with its leading 1 at bit 47 (or is zero, for a zero result), and below its 40 bits
// the bit that decides the rounding at bit 7; the bits under that one do not matter, since halves
// go away from zero. e is the exponent byte of that result, of any size. Rounding adds half a unit
// of the 40th bit and keeps bits 8..47. A result whose exponent is then 0 or below is zero; one
// above 255 is error 205, with a zero value.
//
// The rare cases leave the common path by branches, which the predictor learns since they hardly
// ever occur: a rounding carry out of bit 47 (only a significand of 40 ones and a set deciding
// bit gives it), a zero, an exponent out of the range.
constexpr unpacked_result round_and_pack(std::uint32_t negative, int e, std::uint64_t m) noexcept {
  assert(m == 0 || (m >> 47) == 1);
  if (m == 0) [[unlikely]]
    return {};
  m += 128;
  if ((m >> 48) != 0) [[unlikely]] {
    // The carry leaves 2^48, whose fraction bits are zero as the halved magnitude's are: only
    // the exponent takes it.
    m = leading_one;
    ++e;
  }
  if (e <= 0 || e > 255) [[unlikely]]
    return {{}, e > 255 ? error_overflow : 0};
  return {{m & ~std::uint64_t{0xFF}, e, negative}};
}

// The exact value of a non-zero integer below 2^40 with the given sign.
constexpr unpacked from_magnitude(std::uint32_t negative, std::uint64_t n) noexcept {
  assert(n != 0 && (n >> 40) == 0);
  const int top = 63 - std::countl_zero(n);  // the place of the leading 1
  return {n << (47 - top), real48::exponent_bias + top, negative};
}

// -x; zero stays the one zero.
constexpr unpacked negate(unpacked x) noexcept {
  return {x.significand, x.exponent, x.negative ^ std::uint32_t{x.exponent != 0}};
}
constexpr unpacked absolute(unpacked x) noexcept {
  return {x.significand, x.exponent, 0};
}

// The key that orders values as the numbers they stand for: 0 for zero, otherwise exponent and
// significand, negated for a negative value.
constexpr std::int64_t order_key(unpacked x) noexcept {
  const auto magnitude = static_cast<std::int64_t>(
      (std::uint64_t(static_cast<std::uint32_t>(x.exponent)) << 48) | x.significand);
  return x.negative != 0 ? -magnitude : magnitude;
}
constexpr std::int64_t order_key(real48 x) noexcept {
  const std::uint64_t w = x.word();
  const std::uint64_t exponent = w & 0xFF;
  auto magnitude = static_cast<std::int64_t>((exponent << 39) | ((w >> 8) & real48::fraction_mask));
  magnitude = exponent == 0 ? 0 : magnitude;
  return (w >> 47) != 0 ? -magnitude : magnitude;
}

// The sum of b and the aligned a where the result may have lost more than one leading place:
// unlike signs on exponents at most one apart. The smaller magnitude is taken from the larger,
// whose sign the result has; equal magnitudes cancel to zero. The difference is normalised by its
// count of leading zeros, each place moved lowering the exponent.
constexpr unpacked_result add_cancelling(std::uint64_t ma, std::uint32_t sa, std::uint64_t mb,
                                         std::uint32_t sb, std::int32_t eb) noexcept {
  const auto t = static_cast<std::int64_t>(mb - ma);
  const std::uint64_t m = static_cast<std::uint64_t>(t < 0 ? -t : t);  // below 2^48
  const int lz = std::countl_zero(m) - 16;                             // 64 for zero: caught
  if (m == 0) return {};
  return round_and_pack(t < 0 ? sa : sb, eb - lz, m << lz);
}

// Addition in the 48-bit field of the operand with the larger exponent: its 40 significant bits
// and 8 further bits below them. Alignment drops what leaves the field; those bits take no part
// in the rounding. With the exponents more than 40 apart the smaller operand is dropped whole. A
// zero operand has a zero significand and the smallest exponent, so it aligns to nothing and the
// other operand comes back as it is.
//
// A sum lies in [2^47, 2^49) and moves right by one place or none, dropping the lowest bit of
// the field when it moves; a difference of operands at least two places apart, or one place with
// at most one place cancelled, lies in [2^46, 2^48) and moves left by one place or none. Both are
// formed and the signs choose, without a branch. The other differences, which may cancel many
// places, take add_cancelling.
constexpr unpacked_result add(unpacked x, unpacked y) noexcept {
  const std::int32_t d = x.exponent - y.exponent;
  if (d > 40 || d < -40) [[unlikely]]
    return {d > 0 ? x : y};
  // b has the larger exponent, a the other; on equal exponents a is x.
  const std::uint64_t ma0 = if_greater(x.exponent, y.exponent, y.significand, x.significand);
  const std::uint64_t mb = if_greater(x.exponent, y.exponent, x.significand, y.significand);
  const std::int32_t eb = if_greater(x.exponent, y.exponent, x.exponent, y.exponent);
  const std::uint32_t sb = if_greater(x.exponent, y.exponent, x.negative, y.negative);
  const auto shift = static_cast<std::uint32_t>(if_greater(x.exponent, y.exponent, d, -d));
  const std::uint64_t ma = ma0 >> shift;
  const std::uint64_t sum = mb + ma;
  const std::uint64_t difference = mb - ma;
  // One test of both signs and range, so that the signs, which the predictor cannot learn, do
  // not take a branch of their own: only a difference outside [2^46, 2^48) of unlike signs
  // leaves the common path.
  const bool deep =
      (x.negative ^ y.negative) &
      static_cast<std::uint32_t>(difference - (leading_one >> 1) >= (leading_one >> 1) * 3);
  if (deep) [[unlikely]]
    return add_cancelling(ma, sb ^ 1, mb, sb, eb);
  const auto carry = static_cast<std::uint32_t>(sum >> 48);
  // Both forms are made whatever the signs; a difference that is not used may have wrapped, so
  // its shift is kept to the one bit that matters where it is used.
  const auto full = static_cast<std::uint32_t>(difference >> 47) & 1;
  const std::uint64_t m = if_equal(x.negative, y.negative, sum >> carry, (difference << 1) >> full);
  const std::int32_t e = if_equal(x.negative, y.negative, eb + static_cast<std::int32_t>(carry),
                                  eb - 1 + static_cast<std::int32_t>(full));
  return round_and_pack(sb, e, m);
}

// add(x, y) without a branch on the operands, for additions that cancel often (the steps of an
// argument reduction, where the operands are close in magnitude and of unlike sign): the
// difference, whatever places it cancels, is normalised by its count of leading zeros, where
// add() would leave its common path. The same operation, the same bits: tested against add().
constexpr unpacked_result add_branchless(unpacked x, unpacked y) noexcept {
  const std::int32_t d = x.exponent - y.exponent;
  const std::uint64_t ma0 = if_greater(x.exponent, y.exponent, y.significand, x.significand);
  const std::uint64_t mb = if_greater(x.exponent, y.exponent, x.significand, y.significand);
  const std::int32_t eb = if_greater(x.exponent, y.exponent, x.exponent, y.exponent);
  const std::uint32_t sa = if_greater(x.exponent, y.exponent, y.negative, x.negative);
  const std::uint32_t sb = if_greater(x.exponent, y.exponent, x.negative, y.negative);
  const auto distance = static_cast<std::uint32_t>(if_greater(x.exponent, y.exponent, d, -d));
  // More than 40 places apart, the smaller operand is dropped whole.
  const std::uint64_t ma = choose(distance > 40, std::uint64_t{0}, ma0 >> (distance & 63));
  const auto t = static_cast<std::int64_t>(mb - ma);
  const bool like = sa == sb;
  const std::uint64_t m =
      choose(like, mb + ma, static_cast<std::uint64_t>(choose(t < 0, -t, t)));  // below 2^49
  const std::uint32_t negative = choose(!like && t < 0, sa, sb);
  const int lz = std::countl_zero(m);  // 15 to 64: 64 for an exact cancellation
  return round_and_pack(negative, eb + 16 - lz, (m << (lz & 63)) >> 16);
}

// add(p, c) where the caller knows that c is non-zero and that p is zero or the smaller with at
// most one leading place cancelled: p has the sign of c and an exponent byte not above c's, or p
// has the other sign and an exponent byte at least 2 below c's, or 1 below with |c| - |p| at
// least half the power of two below |c|. Such is the addition of a value known by its range to
// be the smaller, as a coefficient to the partial sum of a power series. Then c is the larger
// operand and the sum or difference lies in [2^46, 2^49): it moves by one place or none, the
// exponent of c less one at the least, and no count of leading zeros is needed.
constexpr unpacked_result add_to_larger(unpacked p, unpacked c) noexcept {
  assert(c.exponent != 0 && p.exponent <= c.exponent);
  const auto d = static_cast<std::uint32_t>(c.exponent - p.exponent);
  const std::uint64_t ma = d > 40 ? 0 : p.significand >> (d & 63);
  const bool like = p.negative == c.negative;
  assert(like || p.exponent == 0 || d >= 2 ||
         (d == 1 && 2 * c.significand - p.significand >= leading_one));
  std::uint64_t m = like ? c.significand + ma : c.significand - ma;
  // k is the place of the leading 1 less 46: the result moves by k - 1, and a move to the right
  // drops the lowest bit.
  const auto k = static_cast<unsigned>((m >> 47) != 0) + static_cast<unsigned>(m >> 48);
  m = (m << 1) >> k;
  return round_and_pack(c.negative, c.exponent + static_cast<int>(k) - 1, m);
}

// Where the target has no 64 x 64-bit multiplication with a 128-bit product nor a 128 by 64-bit
// division (WebAssembly, where both are calls into the compiler's routines), mul and div take
// the forms below instead: the same bits, as their tests against the others show. A build with
// CONSOLE_IO_WIDE_ARITHMETIC keeps the 128-bit forms there, for the benchmark that compares them.
#if defined(__wasm__) && !defined(CONSOLE_IO_WIDE_ARITHMETIC)
#define CONSOLE_IO_NARROW_ARITHMETIC 1
#endif

// floor(a * b / 2^32) for a and b below 2^40, from two 64-bit products: with a = a1 * 2^20 + a0,
// a * b / 2^32 = (a1 * b + a0 * b / 2^20) / 2^12, each product below 2^60 and each floor exact.
constexpr std::uint64_t product_over_2_32_by_halves(std::uint64_t a, std::uint64_t b) noexcept {
  const std::uint64_t a0 = a & ((std::uint64_t{1} << 20) - 1), a1 = a >> 20;
  return (a1 * b + ((a0 * b) >> 20)) >> 12;
}

// The exact product of the two 40-bit significands (below 2^80) rounded to 40 bits. With halves
// going away from zero the rounding needs no bit below the one that decides it, so the high word
// of one 64 x 64 multiplication is enough: the significands scaled by 2^16 and 2^0 give
// h = floor(sx * sy / 2^32) in [2^46, 2^48), whose bit 47 is set when the product of the
// significands is 2 or more. A zero operand gives h = 0, a zero result.
constexpr unpacked_result mul(unpacked x, unpacked y) noexcept {
#if defined(CONSOLE_IO_NARROW_ARITHMETIC)
  const std::uint64_t h = product_over_2_32_by_halves(x.significand >> 8, y.significand >> 8);
#else
  __extension__ using u128 = unsigned __int128;
  const auto h =
      static_cast<std::uint64_t>((static_cast<u128>(x.significand << 16) * y.significand) >> 64);
#endif
  const auto top = static_cast<unsigned>(h >> 47);
  const std::uint64_t m = (h << 1) >> top;
  return round_and_pack(x.negative ^ y.negative,
                        x.exponent + y.exponent + static_cast<int>(top) - real48::exponent_bias, m);
}

// floor(n * 2^48 / d) for n below 2^48 and d in [2^47, 2^48), on the floating-point divider:
// n * 2^48 and d are exact doubles, their quotient rounded once is within a relative 2^-53 of the
// exact one, below 2^49, so within 1/16 of it, and rounded to an integer it is the floor or one
// above. That rounding is an addition of 2^52: the sum lies in [2^52, 2^53), where a double's
// unit in the last place is 1, so its low bits are the integer, read without a conversion (which
// WebAssembly guards by range checks). The remainder n * 2^48 - q * d, below 2^48 in magnitude,
// is exact modulo 2^64: its sign makes the one correction.
constexpr std::uint64_t scaled_quotient_by_divider(std::uint64_t n, std::uint64_t d) noexcept {
  constexpr double two_48 = 281474976710656.0, two_52 = 4503599627370496.0;
  // Converted as signed values (both are below 2^63), which the processors convert in one step.
  const double rounded = static_cast<double>(static_cast<std::int64_t>(n)) * two_48 /
                             static_cast<double>(static_cast<std::int64_t>(d)) +
                         two_52;
  std::uint64_t q = std::bit_cast<std::uint64_t>(rounded) - std::bit_cast<std::uint64_t>(two_52);
  const std::uint64_t remainder = (n << 48) - q * d;
  q -= remainder >> 63;
  return q;
}

// floor(n * 2^48 / d) for n below 2^48 and d in [2^47, 2^48): below 2^49.
constexpr std::uint64_t scaled_quotient(std::uint64_t n, std::uint64_t d) noexcept {
  assert((d >> 47) == 1 && (n >> 48) == 0);
#if defined(CONSOLE_IO_NARROW_ARITHMETIC)
  return scaled_quotient_by_divider(n, d);
#endif
#if defined(__x86_64__)
  if (!std::is_constant_evaluated()) {
    // One division of the 128-bit n * 2^48 by d: its high word n / 2^16 lies below d, so the
    // quotient fits the 64-bit result and the processor raises no fault.
    std::uint64_t q, r;
    __asm__("divq %4" : "=a"(q), "=d"(r) : "a"(n << 48), "d"(n >> 16), "rm"(d) : "cc");
    return q;
  }
#endif
  __extension__ using u128 = unsigned __int128;
  return static_cast<std::uint64_t>((static_cast<u128>(n) << 48) / d);
}

// The exact quotient of the significands rounded to 40 bits. q = floor(sx * 2^48 / sy) holds the
// leading bits of the exact quotient: its leading 1 lies at bit 48 when sx >= sy and at bit 47
// otherwise, and the bit after the 40 kept is a bit of the exact quotient, the one that decides.
constexpr unpacked_result div(unpacked x, unpacked y) noexcept {
  if (y.exponent == 0) return {{}, error_division_by_zero};
  const std::uint64_t q = scaled_quotient(x.significand, y.significand);
  const auto top = static_cast<unsigned>(q >> 48);
  return round_and_pack(
      x.negative ^ y.negative,
      x.exponent - y.exponent + (real48::exponent_bias - 1) + static_cast<int>(top), q >> top);
}

constexpr unpacked_result sub(unpacked x, unpacked y) noexcept {
  return add(x, negate(y));
}

constexpr arith_result packed(unpacked_result r) noexcept {
  return {pack(r.value), r.error};
}

}  // namespace detail

}  // namespace console_io
