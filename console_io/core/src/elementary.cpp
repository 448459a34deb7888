// sqrt, sin, cos and arctan as fixed chains of rounded real48 operations.
//
// Every constant below is written as its six bytes (exponent byte first); the bytes are
// authoritative and the decimal beside each is only the value they stand for. Nothing here may be
// regrouped, fused or computed in the host's floating point: the last bits of the results are
// part of what the programs print.
//
// Inside sin, cos and arctan no operation can fail (the arguments of every division and product
// are bounded well inside the range), so the kernels run on the non-raising try_* forms.
#include "console_io/elementary.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace console_io {
namespace {

constexpr real48 one = real48::from_bytes({0x81, 0x00, 0x00, 0x00, 0x00, 0x00});  // 1.0

// Sine series, in the order of use (near -1/15!, 1/13!, ..., -1/3!).
constexpr std::array<real48, 7> S = {
    real48::from_bytes({0x58, 0x9D, 0x39, 0x9F, 0x3F, 0xD7}),  // -7.647163731813581E-13
    real48::from_bytes({0x60, 0x43, 0x9D, 0x30, 0x92, 0x30}),  //  1.605904383681299E-10
    real48::from_bytes({0x67, 0xAA, 0x3F, 0x28, 0x32, 0xD7}),  // -2.505210305636706E-8
    real48::from_bytes({0x6E, 0xB6, 0x2A, 0x1D, 0xEF, 0x38}),  //  2.755731922397808E-6
    real48::from_bytes({0x74, 0x0D, 0xD0, 0x00, 0x0D, 0xD0}),  // -1.984126984126977E-4
    real48::from_bytes({0x7A, 0x88, 0x88, 0x88, 0x88, 0x08}),  //  8.333333333325754E-3
    real48::from_bytes({0x7E, 0xAB, 0xAA, 0xAA, 0xAA, 0xAA}),  // -0.1666666666667425
};

// Arc tangent series, in the order of use (near -1/11, 1/9, -1/7, 1/5, -1/3).
constexpr std::array<real48, 5> A = {
    real48::from_bytes({0x7D, 0xE8, 0xA2, 0x8B, 0x2E, 0xBA}),  // -0.09090909090900823
    real48::from_bytes({0x7D, 0x8E, 0xE3, 0x38, 0x8E, 0x63}),  //  0.1111111111110858
    real48::from_bytes({0x7E, 0x49, 0x92, 0x24, 0x49, 0x92}),  // -0.1428571428571104
    real48::from_bytes({0x7E, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C}),  //  0.2000000000000455
    real48::from_bytes({0x7F, 0xAB, 0xAA, 0xAA, 0xAA, 0xAA}),  // -0.3333333333334849
};

// Below small_limit the arc tangent series is used on t itself; above it t is moved next to the
// nearest of three centres, whose arc tangents are known.
constexpr real48 small_limit =
    real48::from_bytes({0x7E, 0x4A, 0x8E, 0xE9, 0x6F, 0x0C});  // 0.1371456616493560
constexpr real48 limit_0 =
    real48::from_bytes({0x7F, 0xE7, 0xCF, 0xCC, 0x13, 0x54});  // 0.4142135623728791, ~tan(pi/8)
constexpr real48 limit_1 =
    real48::from_bytes({0x80, 0xB5, 0x9E, 0x8A, 0x6F, 0x44});  // 0.7673269879787767, ~tan(5pi/24)

struct arctan_range {
  real48 centre;
  real48 angle;  // the arc tangent of the centre
};
constexpr arctan_range range_0 = {
    real48::from_bytes({0x7F, 0xF6, 0xF4, 0xA2, 0x30, 0x09}),  // 0.2679491924309332, ~tan(pi/12)
    real48::from_bytes({0x7F, 0x6A, 0xC1, 0x91, 0x0A, 0x06}),  // 0.2617993877984190, ~pi/12
};
constexpr arctan_range range_1 = {
    real48::from_bytes({0x80, 0x82, 0x2C, 0x3A, 0xCD, 0x13}),  // 0.5773502691899921, ~tan(pi/6)
    real48::from_bytes({0x80, 0x6A, 0xC1, 0x91, 0x0A, 0x06}),  // 0.5235987755968381, ~pi/6
};
constexpr arctan_range range_2 = {
    real48::from_bytes({0x81, 0x00, 0x00, 0x00, 0x00, 0x00}),  // 1.0, tan(pi/4)
    real48::from_bytes({0x80, 0x21, 0xA2, 0xDA, 0x0F, 0x49}),  // 0.7853981633970761, ~pi/4
};

// Below 2^-21 (exponent byte 108) the sine series would add nothing: sin(t) is t.
constexpr unsigned series_threshold = 108;

// The operations that cannot fail on the arguments they get here. The chains hold their values
// as words (the six bytes, see real48::word()): each result goes on to the next operation as it
// is. Every step is still the rounded real48 operation it stands for.
using word = std::uint64_t;

CONSOLE_IO_INLINE word add(word x, word y) noexcept {
  return detail::add_words(x, y).word;
}
// x + c where c is the larger by the margin detail::add_to_larger_words needs. In both series
// below every partial sum is so: in sin's, t is at most pi/2, so z = t*t is below 2.47 and each
// partial sum C[i-1]*z + ... times z is at most an eighth of the next coefficient (the last,
// about -z/6 + z^2/120, lies above -0.42, two exponent bytes below one); in arctan's, t or u is
// below 0.14, z below 0.02, and the margins are wider still. A zero z (an arc tangent of a t
// whose square underflows) makes p zero, which the specialised form also takes.
CONSOLE_IO_INLINE word add_to_larger(word x, word c) noexcept {
  return detail::add_to_larger_words(x, c).word;
}
CONSOLE_IO_INLINE word sub(word x, word y) noexcept {
  return detail::add_words(x, detail::negated_word(y)).word;
}
CONSOLE_IO_INLINE word mul(word x, word y) noexcept {
  return detail::mul_words(x, y).word;
}
CONSOLE_IO_INLINE word div(word x, word y) noexcept {
  return detail::div_words(x, y).word;
}
CONSOLE_IO_INLINE word neg(word x) noexcept {
  return detail::negated_word(x);
}
// The numeric order of values held as words.
CONSOLE_IO_INLINE std::int64_t key(word x) noexcept {
  return detail::order_key(real48::from_word(x));
}
CONSOLE_IO_INLINE bool negative(word x) noexcept {
  return (x & 0xFF) != 0 && (x >> 47) != 0;
}
constexpr unsigned exponent(word x) noexcept {
  return static_cast<unsigned>(x & 0xFF);
}

// The series of a fixed table, unrolled. Its argument is at most pi/2 in magnitude, so no step
// overflows. The method, the same as series():
//   1. z = t * t
//   2. p = C[0] * z
//   3. for each further coefficient: p = p + C[i], then p = p * z
//   4. p = p + one; the result is p * t
template <std::size_t N>
CONSOLE_IO_INLINE word fixed_series(word t, const std::array<real48, N>& c) noexcept {
  word z = mul(t, t);                                                             // 1
  word p = mul(c[0].word(), z);                                                   // 2
  for (std::size_t i = 1; i < N; ++i) p = mul(add_to_larger(p, c[i].word()), z);  // 3
  return mul(add_to_larger(p, one.word()), t);                                    // 4
}

// x with its sign bit set; a zero stays zero.
constexpr word with_sign_set(word x) noexcept {
  if (exponent(x) == 0) return x;
  return x | (std::uint64_t{1} << 47);
}

// x with its exponent byte decreased by 1: halving, exact and without rounding. x is positive and
// far above the smallest value wherever it is used.
constexpr word halved(word x) noexcept {
  if (exponent(x) <= 1) return 0;
  return x - 1;
}

// The fractional part with the sign of y; see frac().
CONSOLE_IO_INLINE word frac_of(word y) noexcept {
  return sub(y, int_part(real48::from_word(y)).word());
}

}  // namespace

// 1. z = t * t
// 2. p = C[0] * z
// 3. for i = 1 to n - 1: p = p + C[i], then p = p * z
// 4. p = p + one; the result is p * t
// The general form may be handed any coefficients, so its steps raise as the operators do.
real48 series(real48 t, std::span<const real48> c) {
  real48 z = t * t;                             // 1
  real48 p = c[0] * z;                          // 2
  for (std::size_t i = 1; i < c.size(); ++i) {  // 3
    p = p + c[i];
    p = p * z;
  }
  return (p + one) * t;  // 4
}

// The fractional part with the sign of y; int_part and the subtraction are both exact here, the
// subtraction only normalising.
real48 frac(real48 y) noexcept {
  return real48::from_word(frac_of(y.word()));
}

namespace detail {

// Newton's iteration for a positive x:
// 1. first guess: the fraction of x under half its exponent. With e' the exponent byte moved by
//    128 and read as signed, the guess's exponent byte is (e' shifted right arithmetically) + 128;
//    for x in [1, 4) the guess lies in [0.5, 2).
// 2. the loop stops once a correction falls 20 binary places below the guess's scale; one more
//    step has already been taken by then, and Newton's error squares with each step.
// 3. n = ((x / g) + g) / 2, the halving by the exponent byte; d = n - g; g = n.
// 4. until the exponent byte of d is below the limit (a zero d has exponent byte 0 and stops it).
real48 sqrt_of_positive(real48 x) noexcept {
  auto e_shifted = static_cast<std::int8_t>(static_cast<std::uint8_t>(x.exponent() + 128));
  int g_e = ((e_shifted >> 1) + 128) & 0xFF;  // 1: >> on a negative value floors (C++20)
  word g = real48::from_fields(false, static_cast<unsigned>(g_e), x.fraction()).word();
  const word xw = x.word();
  // 2: g_e is at least 64 for every non-zero x, so the limit is never below 44, and the unsigned
  // exponent byte of d compares against it as a plain integer.
  const int limit = g_e - 20;
  word d;
  do {
    word n = halved(add(div(xw, g), g));  // 3
    d = sub(n, g);
    g = n;
  } while (static_cast<int>(exponent(d)) >= limit);  // 4
  return real48::from_word(g);
}

}  // namespace detail

// 1. Below 2^-21 in magnitude the sine is x itself.
// 2. |x| >= 2pi: the argument is reduced to t = frac(x / 2pi) * 2pi, keeping the sign of x.
// 3. a negative t is moved up by 2pi, into [0, 2pi).
// 4. t >= pi: sin(t) = -sin(t - pi); the negation is left to the end.
// 5. t >= pi/2: sin(t) = sin(pi - t), formed as pi + (-t).
// 6. t now in [0, pi/2]: the series, unless t is below 2^-21.
// 7. the sign of step 4.
real48 sin(real48 x) noexcept {
  if (x.exponent() < series_threshold) return detail::canonical(x);  // 1
  word t = x.word();
  if (abs(x) >= two_pi) t = mul(frac_of(div(t, two_pi.word())), two_pi.word());  // 2
  if (negative(t)) t = add(t, two_pi.word());                                    // 3
  bool negate = false;
  if (key(t) >= key(pi.word())) {  // 4
    negate = true;
    t = sub(t, pi.word());
  }
  if (key(t) >= key(half_pi.word())) t = add(pi.word(), neg(t));  // 5
  if (exponent(t) >= series_threshold) t = fixed_series(t, S);    // 6
  return real48::from_word(negate ? neg(t) : t);                  // 7
}

// cos(x) = sin(pi/2 - x), formed as -(x + (-pi/2)) and taken through all of sin.
real48 cos(real48 x) noexcept {
  return sin(-real48::from_word(add(x.word(), neg(half_pi.word()))));
}

// 1. arctan(0) = 0.
// 2. t = |x|; for t >= 1 the reciprocal is used: arctan(t) = pi/2 - arctan(1/t).
// 3. t < small_limit: the series on t.
// 4. otherwise about the centre c of t's range: arctan(t) = angle + arctan((t - c) / (t*c + 1)).
// 5. the complement of step 2.
// 6. the sign of x, by setting the sign bit.
real48 arctan(real48 x) noexcept {
  if (x.is_zero()) return real48{};  // 1
  word t = abs(x).word();            // 2
  const bool reciprocal = key(t) >= key(one.word());
  if (reciprocal) t = div(one.word(), t);
  word r;
  if (key(t) < key(small_limit.word())) {  // 3
    r = fixed_series(t, A);
  } else {  // 4
    const arctan_range& range = key(t) < key(limit_0.word())   ? range_0
                                : key(t) < key(limit_1.word()) ? range_1
                                                               : range_2;
    const word c = range.centre.word();
    // t and c are at most 1, so t*c is positive and at most one.
    word u = div(sub(t, c), add_to_larger(mul(t, c), one.word()));
    // |u| is below 0.132, so |arctan(u)| is too: at least two binades below the angle of ranges
    // 1 and 2. Range 0 starts at small_limit, where u is -0.1262 and arctan(u) -0.1255; the
    // angle 0.2618 less that is 0.136, above the 0.125 at the foot of its binade.
    r = add_to_larger(fixed_series(u, A), range.angle.word());
  }
  // r is positive and at most pi/4: pi/2 - r is at least 0.78, above the half of pi/2's binade.
  if (reciprocal) r = add_to_larger(neg(r), half_pi.word());  // 5
  if (x.sign_bit()) r = with_sign_set(r);                     // 6
  return real48::from_word(r);
}

}  // namespace console_io
