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
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <utility>

#include "console_io/detail/group_lanes.hpp"

namespace console_io {
namespace {

constexpr real48 from(const detail::value_bytes& v) noexcept {
  return real48::from_bytes(std::to_array(v.b));
}

constexpr real48 one = from(detail::one_bytes);  // 1.0

// Sine series, in the order of use (near -1/15!, 1/13!, ..., -1/3!): detail/group_lanes.hpp
// holds their bytes, for the kernels of many lanes too.
constexpr std::array<real48, 7> S = {
    from(detail::sine_series_bytes[0]), from(detail::sine_series_bytes[1]),
    from(detail::sine_series_bytes[2]), from(detail::sine_series_bytes[3]),
    from(detail::sine_series_bytes[4]), from(detail::sine_series_bytes[5]),
    from(detail::sine_series_bytes[6]),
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
constexpr auto series_threshold = static_cast<std::int32_t>(detail::sine_steps.series_threshold);

// The chains keep their values in the working form (detail::unpacked) from the argument to the
// result: each step is still the rounded real48 operation it stands for.
using detail::unpacked;

constexpr unpacked as_unpacked(unpacked x) noexcept {
  return x;
}
constexpr unpacked as_unpacked(real48 x) noexcept {
  return detail::unpack(x);
}
template <std::size_t N>
constexpr std::array<unpacked, N> unpacked_table(const std::array<real48, N>& c) noexcept {
  std::array<unpacked, N> u{};
  for (std::size_t i = 0; i < N; ++i) u[i] = detail::unpack(c[i]);
  return u;
}

constexpr unpacked one_u = detail::unpack(one);
constexpr unpacked half_pi_u = detail::unpack(half_pi);
constexpr unpacked pi_u = detail::unpack(pi);
constexpr unpacked two_pi_u = detail::unpack(two_pi);
constexpr std::array<unpacked, 7> S_u = unpacked_table(S);
constexpr std::array<unpacked, 5> A_u = unpacked_table(A);
constexpr unpacked small_u = detail::unpack(small_limit);
constexpr unpacked limit_0_u = detail::unpack(limit_0);
constexpr unpacked limit_1_u = detail::unpack(limit_1);
struct unpacked_range {
  unpacked centre, angle;
};
constexpr unpacked_range unpacked_range_of(const arctan_range& r) noexcept {
  return {detail::unpack(r.centre), detail::unpack(r.angle)};
}
constexpr unpacked_range range_0_u = unpacked_range_of(range_0);
constexpr unpacked_range range_1_u = unpacked_range_of(range_1);
constexpr unpacked_range range_2_u = unpacked_range_of(range_2);

// The operations of the chains below, none of which can fail on the arguments it gets there.
CONSOLE_IO_INLINE unpacked sure(detail::unpacked_result r) noexcept {
  assert(r.error == 0);
  return r.value;
}
CONSOLE_IO_INLINE unpacked plus(unpacked x, unpacked y) noexcept {
  return sure(detail::add(x, y));
}
// x + c where c is the larger by the margin detail::add_to_larger needs. In both series below
// every partial sum is so: in sin's, t is at most pi/2, so z = t*t is below 2.47 and each partial
// sum C[i-1]*z + ... times z is at most an eighth of the next coefficient (the last, about
// -z/6 + z^2/120, lies above -0.42, two exponent bytes below one); in arctan's, t or u is below
// 0.14, z below 0.02, and the margins are wider still. A zero z (an arc tangent of a t whose
// square underflows) makes p zero, which the specialised form also takes.
CONSOLE_IO_INLINE unpacked plus_larger(unpacked x, unpacked c) noexcept {
  return sure(detail::add_to_larger(x, c));
}
CONSOLE_IO_INLINE unpacked minus(unpacked x, unpacked y) noexcept {
  return sure(detail::sub(x, y));
}
CONSOLE_IO_INLINE unpacked times(unpacked x, unpacked y) noexcept {
  return sure(detail::mul(x, y));
}
CONSOLE_IO_INLINE unpacked divided(unpacked x, unpacked y) noexcept {
  return sure(detail::div(x, y));
}
CONSOLE_IO_INLINE std::int64_t key(unpacked x) noexcept {
  return detail::order_key(x);
}
// which ? if_true : if_false, by conditional moves: the choices of the argument reductions depend
// on the argument, which the predictor cannot learn.
CONSOLE_IO_INLINE unpacked select(bool which, unpacked if_true, unpacked if_false) noexcept {
  return {detail::choose(which, if_true.significand, if_false.significand),
          detail::choose(which, if_true.exponent, if_false.exponent),
          detail::choose(which, if_true.negative, if_false.negative)};
}
// x + y where cancellation is common: see detail::add_branchless.
CONSOLE_IO_INLINE unpacked plus_cancelling(unpacked x, unpacked y) noexcept {
  return sure(detail::add_branchless(x, y));
}

// The one power series of the core, for the tables here and for series():
//   1. z = t * t
//   2. p = C[0] * z
//   3. for each further coefficient: p = p + C[i], then p = p * z
//   4. p = p + one; the result is p * t
// With known_ranges, every partial sum is known to be the smaller operand of its addition (see
// add_to_larger) and nothing can fail; otherwise the general addition is used and the outcome
// carries the first error of the steps.
template <bool known_ranges, class Coefficients>
CONSOLE_IO_INLINE detail::unpacked_result series_of(unpacked t, const Coefficients& c) noexcept {
  int error = 0;
  auto step = [&](detail::unpacked_result r) {
    if constexpr (known_ranges) {
      assert(r.error == 0);
    } else {
      error = error != 0 ? error : r.error;
    }
    return r.value;
  };
  auto sum = [&step](unpacked p, unpacked coefficient) {
    if constexpr (known_ranges)
      return step(detail::add_to_larger(p, coefficient));
    else
      return step(detail::add(p, coefficient));
  };
  const unpacked z = step(detail::mul(t, t));            // 1
  unpacked p = step(detail::mul(as_unpacked(c[0]), z));  // 2
  auto next = [&](std::size_t i) { p = step(detail::mul(sum(p, as_unpacked(c[i])), z)); };
  if constexpr (requires { std::tuple_size<Coefficients>::value; }) {
    // A table of fixed length: unrolled, so that no loop branch is left to predict.
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (next(I + 1), ...);  // 3
    }
    (std::make_index_sequence<std::tuple_size<Coefficients>::value - 1>{});
  } else {
    for (std::size_t i = 1; i < std::size(c); ++i) next(i);  // 3
  }
  return {step(detail::mul(sum(p, one_u), t)), error};  // 4
}

template <std::size_t N>
CONSOLE_IO_INLINE unpacked fixed_series(unpacked t, const std::array<unpacked, N>& c) noexcept {
  return series_of<true>(t, c).value;
}

// x with its exponent byte decreased by 1: halving, exact and without rounding. x is positive and
// far above the smallest value wherever it is used.
CONSOLE_IO_INLINE unpacked halved(unpacked x) noexcept {
  assert(x.negative == 0 && x.exponent > 1);
  return {x.significand, x.exponent - 1, 0};
}

// The fractional part with the sign of y: y less y with every bit of weight below 1 cleared (the
// bits under place 176 - e of the significand, none from exponent 168 on, all below 129). Both
// steps are exact, the subtraction only normalising: it cancels every integer place of y, which
// the branch-free addition does without a branch. Below 1 the integer part is a zero
// significand under y's own exponent, which the addition takes as nothing, so that neither
// step branches on whether |y| is below 1.
CONSOLE_IO_INLINE unpacked frac_of(unpacked y) noexcept {
  // The working significand has 8 bits below the 40: place 176 - e is 168 - e of the value's.
  const std::int32_t drop = detail::choose(y.exponent >= real48::integer_exponent, 0,
                                           real48::integer_exponent + 8 - y.exponent);
  const std::uint64_t kept =
      detail::choose(y.exponent < real48::exponent_bias, std::uint64_t{0},
                     y.significand & ~((std::uint64_t{1} << (drop & 63)) - 1));
  return plus_cancelling(y, detail::negate({kept, y.exponent, y.negative}));
}

// The sine of t, for t not below 2^-21 in magnitude:
// 2. |t| >= 2pi: the argument is reduced to t = frac(t / 2pi) * 2pi, keeping the sign of t.
// 3. a negative t is moved up by 2pi, into [0, 2pi).
// 4. t >= pi: sin(t) = -sin(t - pi); the negation is left to the end.
// 5. t >= pi/2: sin(t) = sin(pi - t), formed as pi + (-t).
// 6. t now in [0, pi/2]: the series, unless t is below 2^-21.
// 7. the sign of step 4.
// Steps 3 to 5 form both choices and select one: on arguments that do not repeat, a branch on
// either would often be mispredicted, at a cost above the addition it saves.
CONSOLE_IO_INLINE unpacked sin_of(unpacked t) noexcept {
  if (key(detail::absolute(t)) >= key(two_pi_u))
    t = times(frac_of(divided(t, two_pi_u)), two_pi_u);          // 2
  t = select(t.negative != 0, plus_cancelling(t, two_pi_u), t);  // 3
  const bool negate = key(t) >= key(pi_u);                       // 4
  t = select(negate, plus_cancelling(t, detail::negate(pi_u)), t);
  t = select(key(t) >= key(half_pi_u), plus_cancelling(pi_u, detail::negate(t)), t);  // 5
  if (t.exponent >= series_threshold) t = fixed_series(t, S_u);                       // 6
  t.negative ^=
      static_cast<std::uint32_t>(negate) & static_cast<std::uint32_t>(t.exponent != 0);  // 7
  return t;
}

// The same steps on several independent values at once, each step taken for every lane before
// the next: the chains run side by side and the processor overlaps them. Every lane's value is
// what the one-lane form gives.
template <std::size_t L, class F>
CONSOLE_IO_INLINE void each_lane(F&& f) noexcept {
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (f(I), ...);
  }
  (std::make_index_sequence<L>{});
}
template <std::size_t L>
using lanes = std::array<unpacked, L>;

template <std::size_t L, std::size_t N>
CONSOLE_IO_INLINE lanes<L> fixed_series_lanes(const lanes<L>& t,
                                              const std::array<unpacked, N>& c) noexcept {
  lanes<L> z, p;
  each_lane<L>([&](std::size_t l) { z[l] = times(t[l], t[l]); });  // 1
  each_lane<L>([&](std::size_t l) { p[l] = times(c[0], z[l]); });  // 2
  [&]<std::size_t... I>(std::index_sequence<I...>) {               // 3
    (each_lane<L>([&](std::size_t l) { p[l] = times(plus_larger(p[l], c[I + 1]), z[l]); }), ...);
  }
  (std::make_index_sequence<N - 1>{});
  each_lane<L>([&](std::size_t l) { p[l] = times(plus_larger(p[l], one_u), t[l]); });  // 4
  return p;
}

// sin of every lane, by the steps of sin() and sin_of(), every choice made by selection: the
// reduction by 2pi and the series are formed for every lane and kept where they apply.
template <std::size_t L>
CONSOLE_IO_INLINE lanes<L> sin_lanes(const lanes<L>& x) noexcept {
  lanes<L> t = x, r;
  std::array<bool, L> negate{};
  each_lane<L>([&](std::size_t l) { r[l] = divided(t[l], two_pi_u); });  // 2
  each_lane<L>([&](std::size_t l) { r[l] = frac_of(r[l]); });
  each_lane<L>([&](std::size_t l) { r[l] = times(r[l], two_pi_u); });
  each_lane<L>([&](std::size_t l) {
    t[l] = select(key(detail::absolute(t[l])) >= key(two_pi_u), r[l], t[l]);
  });
  each_lane<L>([&](std::size_t l) {  // 3
    t[l] = select(t[l].negative != 0, plus_cancelling(t[l], two_pi_u), t[l]);
  });
  each_lane<L>([&](std::size_t l) {  // 4
    negate[l] = key(t[l]) >= key(pi_u);
    t[l] = select(negate[l], plus_cancelling(t[l], detail::negate(pi_u)), t[l]);
  });
  each_lane<L>([&](std::size_t l) {  // 5
    t[l] = select(key(t[l]) >= key(half_pi_u), plus_cancelling(pi_u, detail::negate(t[l])), t[l]);
  });
  const lanes<L> s = fixed_series_lanes(t, S_u);  // 6
  each_lane<L>([&](std::size_t l) {
    t[l] = select(t[l].exponent >= series_threshold, s[l], t[l]);
    t[l].negative ^= static_cast<std::uint32_t>(negate[l]) &
                     static_cast<std::uint32_t>(t[l].exponent != 0);  // 7
    t[l] = select(x[l].exponent < series_threshold, x[l], t[l]);      // 1
  });
  return t;
}

constexpr detail::lane_constant lane_of(unpacked u) noexcept {
  return {u.significand, u.exponent, u.negative};
}

// The kernels of many lanes read the constants in the working form that group_lanes.hpp makes
// of their bytes: the same as the type's own unpacking gives.
constexpr bool same(const detail::lane_constant& a, const detail::lane_constant& b) noexcept {
  return a.significand == b.significand && a.exponent == b.exponent && a.negative == b.negative;
}
constexpr bool lanes_are_the_constants() noexcept {
  const detail::sine_constants& c = detail::sine_steps;
  for (std::size_t i = 0; i < S_u.size(); ++i)
    if (!same(c.series[i], lane_of(S_u[i]))) return false;
  return same(c.one, lane_of(one_u)) && same(c.half_pi, lane_of(half_pi_u)) &&
         same(c.pi, lane_of(pi_u)) && same(c.two_pi, lane_of(two_pi_u));
}
static_assert(lanes_are_the_constants());

}  // namespace

// The general form may be handed any coefficients, so its steps raise as the operators do.
real48 series(real48 t, std::span<const real48> c) {
  const detail::unpacked_result r = series_of<false>(detail::unpack(t), c);
  if (r.error != 0) [[unlikely]]
    raise_run_error(r.error);
  return detail::pack(r.value);
}

real48 frac(real48 y) noexcept {
  return detail::pack(frac_of(detail::unpack(y)));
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
  assert(x.exponent() != 0 && !x.sign_bit());
  const unpacked xu = unpack(x);
  auto e_shifted = static_cast<std::int8_t>(static_cast<std::uint8_t>(x.exponent() + 128));
  const int g_e = ((e_shifted >> 1) + 128) & 0xFF;  // 1: >> on a negative value floors (C++20)
  unpacked g{xu.significand, g_e, 0};
  // 2: g_e is at least 64 for every non-zero x, so the limit is never below 44.
  const int limit = g_e - 20;
  unpacked d;
  do {
    const unpacked n = halved(plus(divided(xu, g), g));  // 3
    d = minus(n, g);
    g = n;
  } while (d.exponent >= limit);  // 4
  return pack(g);
}

}  // namespace detail

// 1. Below 2^-21 in magnitude the sine is x itself; then sin_of.
real48 sin(real48 x) noexcept {
  if (x.exponent() < series_threshold) return x.is_zero() ? real48{} : x;  // 1
  return detail::pack(sin_of(detail::unpack(x)));
}

// cos(x) = sin(pi/2 - x), formed as -(x + (-pi/2)) and taken through all of sin.
real48 cos(real48 x) noexcept {
  const unpacked t = detail::negate(plus(detail::unpack(x), detail::negate(half_pi_u)));
  if (t.exponent < series_threshold) return detail::pack(t);
  return detail::pack(sin_of(t));
}

// cos(x) as cos() forms it and sin(x), side by side.
cos_and_sin cos_sin(real48 x) noexcept {
  const unpacked u = detail::unpack(x);
  const lanes<2> r = sin_lanes<2>({detail::negate(plus(u, detail::negate(half_pi_u))), u});
  return {detail::pack(r[0]), detail::pack(r[1])};
}

// 1. arctan(0) = 0.
// 2. t = |x|; for t >= 1 the reciprocal is used: arctan(t) = pi/2 - arctan(1/t).
// 3. t < small_limit: the series on t.
// 4. otherwise about the centre c of t's range: arctan(t) = angle + arctan((t - c) / (t*c + 1)).
// 5. the complement of step 2.
// 6. the sign of x.
real48 arctan(real48 x) noexcept {
  if (x.is_zero()) return real48{};                  // 1
  unpacked t = detail::absolute(detail::unpack(x));  // 2
  const bool reciprocal = key(t) >= key(one_u);
  if (reciprocal) t = divided(one_u, t);
  unpacked r;
  if (key(t) < key(small_u)) {  // 3
    r = fixed_series(t, A_u);
  } else {  // 4: the range by selection
    const bool below_0 = key(t) < key(limit_0_u), below_1 = key(t) < key(limit_1_u);
    const unpacked c =
        select(below_0, range_0_u.centre, select(below_1, range_1_u.centre, range_2_u.centre));
    const unpacked angle =
        select(below_0, range_0_u.angle, select(below_1, range_1_u.angle, range_2_u.angle));
    // t and c are at most 1, so t*c is positive and at most one.
    const unpacked u = divided(minus(t, c), plus_larger(times(t, c), one_u));
    // |u| is below 0.132, so |arctan(u)| is too: at least two binades below the angle of ranges
    // 1 and 2. Range 0 starts at small_limit, where u is -0.1262 and arctan(u) -0.1255; the
    // angle 0.2618 less that is 0.136, above the 0.125 at the foot of its binade.
    r = plus_larger(fixed_series(u, A_u), angle);
  }
  // r is positive and at most pi/4: pi/2 - r is at least 0.78, above the half of pi/2's binade.
  if (reciprocal) r = plus_larger(detail::negate(r), half_pi_u);  // 5
  r.negative = r.exponent != 0 && x.sign_bit();                   // 6
  return detail::pack(r);
}

}  // namespace console_io
