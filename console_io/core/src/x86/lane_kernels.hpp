// The working-form kernels on vectors of lanes: the steps of detail::mul, detail::add_branchless,
// the division, frac and sin as real48.hpp and elementary.cpp take them, one lane per 64-bit
// element, every choice made by selection. The same bits as the scalar kernels on every lane:
// tested against them.
//
// Included by the file of one instruction set only, which gives the vector types and the few
// operations the portable vector syntax lacks (I below); everything here has internal linkage, so
// that no function compiled for one instruction set is shared with code built for another.
#pragma once

#include <cstdint>
#include <cstring>

#include "console_io/detail/group_lanes.hpp"
#include "console_io/detail/real48_layout.hpp"

#define LANES_INLINE inline __attribute__((always_inline))
// Every loop over the vectors of a block unrolled, so that the block's values stay in registers.
#if defined(__clang__)
#define LANES_UNROLL _Pragma("unroll")
#else
#define LANES_UNROLL _Pragma("GCC unroll 16")
#endif

namespace console_io::detail {
namespace {

// I gives: vu (unsigned 64-bit lanes), vi (signed), vd (double), width (lanes per vector), block
// (vectors computed side by side), and
//   static vu product_over_2_32(vu a, vu b): floor(a * b / 2^32) for a, b below 2^40;
//   static vu leading_zeros(vu m): the count of leading zeros of each 64-bit lane (64 for 0);
//   static std::uint32_t bits(vi m): bit i set where lane i of the mask is set;
//   static vi larger(vi a, vi b), static vi magnitude(vi a): the signed maximum, |a|.
template <class I>
struct lane_kernels {
  using vu = typename I::vu;
  using vi = typename I::vi;
  using vd = typename I::vd;
  static constexpr int width = I::width;
  static constexpr int block = I::block;
  static constexpr int vectors = static_cast<int>(group_capacity) / width;
  // cos_sin computes block / 2 vectors a round (a cos and a sin chain each), cos `chains`.
  static constexpr int chains = block < vectors ? block : vectors;
  static_assert(vectors % (block / 2) == 0 && vectors % chains == 0);

  struct value {
    vu s;  // significand, leading 1 at bit 47
    vi e;  // exponent byte
    vu n;  // 1 for negative
  };
  struct result {
    value v;
    vi overflow;  // all ones in a lane whose result overflows
  };

  static LANES_INLINE vu splat(std::uint64_t x) { return vu{} + x; }
  static LANES_INLINE vi splat_i(std::int64_t x) { return vi{} + x; }
  static LANES_INLINE value splat(const lane_constant& c) {
    return {splat(c.significand), splat_i(c.exponent), splat(c.negative)};
  }
  // m ? a : b, lane by lane, m all ones or zero.
  static LANES_INLINE vu pick(vi m, vu a, vu b) { return (a & vu(m)) | (b & ~vu(m)); }
  static LANES_INLINE vi pick(vi m, vi a, vi b) { return (a & m) | (b & ~m); }
  static LANES_INLINE value pick(vi m, const value& a, const value& b) {
    return {pick(m, a.s, b.s), pick(m, a.e, b.e), pick(m, a.n, b.n)};
  }

  static LANES_INLINE value load(const group_lanes& g, int k) {
    value v;
    std::memcpy(&v.s, &g.significand[k * width], sizeof v.s);
    std::memcpy(&v.e, &g.exponent[k * width], sizeof v.e);
    std::memcpy(&v.n, &g.negative[k * width], sizeof v.n);
    return v;
  }
  static LANES_INLINE void store(group_lanes& g, int k, const value& v) {
    std::memcpy(&g.significand[k * width], &v.s, sizeof v.s);
    std::memcpy(&g.exponent[k * width], &v.e, sizeof v.e);
    std::memcpy(&g.negative[k * width], &v.n, sizeof v.n);
  }

  // round_and_pack: half a unit of the 40th bit added, bits 8..47 kept; a zero significand, or
  // an exponent of 0 or below, gives zero; one above 255 gives zero and an overflow.
  static LANES_INLINE result round(vu negative, vi e, vu m) {
    const vi zero = vi(m == 0);
    m += 128;
    // A carry out of bit 47 leaves 2^48, whose bits under the leading one are zero: halved, it
    // is the leading one alone, and the exponent takes the carry.
    const vu carry = m >> 48;
    m >>= carry;
    e += vi(carry);
    const vi over = (e > 255) & ~zero;
    const vi gone = zero | vi(vu(e - 1) > 254);  // zero, or an exponent outside 1..255
    return {{m & ~splat(0xFF) & ~vu(gone), e & ~gone, negative & ~vu(gone)}, over};
  }

  // The rounding where the caller knows the result is not zero and within the range (the steps
  // of the sine series on the lanes whose series is used): no zero, no underflow, no overflow to
  // look for. On other lanes it gives some value that is not used.
  static LANES_INLINE value round_in_range(vu negative, vi e, vu m) {
    m += 128;
    const vu carry = m >> 48;  // as in round()
    return {(m >> carry) & ~splat(0xFF), e + vi(carry), negative};
  }

  // mul where the result is known to be in range (see round_in_range).
  static LANES_INLINE value mul_in_range(const value& x, const value& y) {
    const vu h = I::product_over_2_32(x.s >> 8, y.s >> 8);
    const vu top = h >> 47;
    return round_in_range(x.n ^ y.n, x.e + y.e + vi(top) - exponent_bias, (h << 1) >> top);
  }

  // add_to_larger: p the smaller with at most one leading place cancelled, c not zero; the sum
  // moves by one place or none. On lanes where that does not hold it gives a value not used.
  static LANES_INLINE value add_to_larger(const value& p, const value& c) {
    const vi d = c.e - p.e;
    const vu ma = pick(d > 40, vu{}, p.s >> vu(d & 63));
    const vi like = vi(p.n == c.n);
    vu m = pick(like, c.s + ma, c.s - ma);
    const vu k = (vu((m >> 47) != 0) & 1) + (m >> 48);
    m = (m << 1) >> k;
    return round_in_range(c.n, c.e + vi(k) - 1, m);
  }

  static LANES_INLINE result mul(const value& x, const value& y) {
    const vu h = I::product_over_2_32(x.s >> 8, y.s >> 8);
    const vu top = h >> 47;
    const vu m = (h << 1) >> top;
    return round(x.n ^ y.n, x.e + y.e + vi(top) - exponent_bias, m);
  }

  static LANES_INLINE value negate(const value& x) { return {x.s, x.e, x.n ^ (vu(x.e != 0) & 1)}; }

  // add_branchless, lane by lane.
  static LANES_INLINE result add(const value& x, const value& y) {
    const vi d = x.e - y.e;
    const vi gt = x.e > y.e;
    const vu ma0 = pick(gt, y.s, x.s);
    const vu mb = pick(gt, x.s, y.s);
    const vi eb = I::larger(x.e, y.e);
    const vu sa = pick(gt, y.n, x.n);
    const vu sb = pick(gt, x.n, y.n);
    const vi distance = I::magnitude(d);
    const vu ma = pick(distance > 40, vu{}, ma0 >> vu(distance & 63));
    const vi t = vi(mb - ma);
    const vi like = vi(sa == sb);
    const vu m = pick(like, mb + ma, vu(pick(t < 0, -t, t)));  // below 2^49
    const vu negative = pick(~like & (t < 0), sa, sb);
    const vu lz = I::leading_zeros(m);
    return round(negative, eb + 16 - vi(lz), (m << (lz & 63)) >> 16);
  }

  // div: floor(n * 2^48 / d) formed from the quotient of the significands in double (both
  // exact there; the quotient within a sixteenth of a unit of the exact one once scaled, so that
  // rounded to an integer it is the floor or one above), then corrected by the sign of the exact
  // remainder, formed modulo 2^64 (it is below 2^48 in magnitude). Only divisors that are not
  // zero come here.
  static LANES_INLINE result div(const value& x, const value& y) {
    const vd two52 = vd{} + 4503599627370496.0;  // 2^52
    const vu magic = splat(0x4330000000000000);  // the bits of 2^52
    const vd n = vd(x.s | magic) - two52;
    const vd d = vd(y.s | magic) - two52;
    const vd scaled = (n / d) * 281474976710656.0 + two52;  // * 2^48, rounded to an integer
    vu q = vu(scaled) - magic;
    const vu remainder = (x.s << 48) - q * y.s;
    q -= remainder >> 63;
    const vu top = q >> 48;
    return round(x.n ^ y.n, x.e - y.e + (exponent_bias - 1) + vi(top), q >> top);
  }

  // The order key of elementary.cpp's key() for a value known not to be negative (or of its
  // magnitude): exponent and significand.
  static LANES_INLINE vi magnitude_key(const value& x) { return (x.e << 48) | vi(x.s); }

  // frac_of.
  static LANES_INLINE value frac(const value& y) {
    const vi drop = pick(y.e >= integer_exponent, vi{}, (integer_exponent + 8) - y.e);
    const vu kept = pick(y.e < exponent_bias, vu{}, y.s & ~((splat(1) << vu(drop & 63)) - 1));
    return add(y, negate({kept, y.e, y.n})).v;
  }

  // sin_lanes and fixed_series_lanes over n vectors, step by step.
  template <int n>
  static LANES_INLINE void sin_block(value (&t)[n]) {
    constexpr const sine_constants& c = sine_steps;  // seen as constants at compile time
    const value two_pi = splat(c.two_pi), pi = splat(c.pi), half_pi = splat(c.half_pi);
    const value minus_pi = negate(pi);
    value x[n], r[n], z[n], p[n];
    vi flip[n];
    LANES_UNROLL
    for (int k = 0; k < n; ++k) x[k] = t[k];
    LANES_UNROLL
    for (int k = 0; k < n; ++k) r[k] = div(t[k], two_pi).v;  // 2
    LANES_UNROLL
    for (int k = 0; k < n; ++k) r[k] = frac(r[k]);
    LANES_UNROLL
    for (int k = 0; k < n; ++k) r[k] = mul(r[k], two_pi).v;
    LANES_UNROLL
    for (int k = 0; k < n; ++k)
      t[k] = pick(magnitude_key(t[k]) >= magnitude_key(two_pi), r[k], t[k]);
    LANES_UNROLL
    for (int k = 0; k < n; ++k)  // 3
      t[k] = pick(vi(t[k].n != 0), add(t[k], two_pi).v, t[k]);
    LANES_UNROLL
    for (int k = 0; k < n; ++k) {                          // 4
      flip[k] = magnitude_key(t[k]) >= magnitude_key(pi);  // t is not negative from here on
      t[k] = pick(flip[k], add(t[k], minus_pi).v, t[k]);
    }
    LANES_UNROLL
    for (int k = 0; k < n; ++k)  // 5
      t[k] = pick(magnitude_key(t[k]) >= magnitude_key(half_pi), add(pi, negate(t[k])).v, t[k]);
    // 6: the series
    LANES_UNROLL
    for (int k = 0; k < n; ++k) z[k] = mul_in_range(t[k], t[k]);
    const value c0 = splat(c.series[0]);
    LANES_UNROLL
    for (int k = 0; k < n; ++k) p[k] = mul_in_range(c0, z[k]);
    LANES_UNROLL
    for (int i = 1; i < 7; ++i) {
      const value ci = splat(c.series[i]);
      LANES_UNROLL
      for (int k = 0; k < n; ++k) p[k] = mul_in_range(add_to_larger(p[k], ci), z[k]);
    }
    const value one = splat(c.one);
    LANES_UNROLL
    for (int k = 0; k < n; ++k) p[k] = mul_in_range(add_to_larger(p[k], one), t[k]);
    const vi threshold = splat_i(c.series_threshold);
    LANES_UNROLL
    for (int k = 0; k < n; ++k) {
      t[k] = pick(t[k].e >= threshold, p[k], t[k]);
      t[k].n ^= vu(flip[k] & (t[k].e != 0)) & 1;    // 7
      t[k] = pick(x[k].e < threshold, x[k], t[k]);  // 1
    }
  }

  // The argument of cos: -(x + (-pi/2)), as cos() forms it.
  static LANES_INLINE value cos_argument(const value& x) {
    return negate(add(x, negate(splat(sine_steps.half_pi))).v);
  }

  // The entry points of the table.
  template <result (*op)(const value&, const value&)>
  static std::uint32_t binary(const group_lanes& x, const group_lanes& y, group_lanes& r) noexcept {
    std::uint32_t failed = 0;
    LANES_UNROLL
    for (int k = 0; k < vectors; ++k) {
      const result o = op(load(x, k), load(y, k));
      store(r, k, o.v);
      failed |= I::bits(o.overflow) << (k * width);
    }
    return failed;
  }
  static void cos_sin(const group_lanes& x, group_lanes& c, group_lanes& s) noexcept {
    LANES_UNROLL
    for (int k0 = 0; k0 < vectors; k0 += block / 2) {
      value t[block];
      LANES_UNROLL
      for (int k = 0; k < block / 2; ++k) {
        const value u = load(x, k0 + k);
        t[2 * k] = cos_argument(u);
        t[2 * k + 1] = u;
      }
      sin_block<block>(t);
      LANES_UNROLL
      for (int k = 0; k < block / 2; ++k) {
        store(c, k0 + k, t[2 * k]);
        store(s, k0 + k, t[2 * k + 1]);
      }
    }
  }
  static void cos(const group_lanes& x, group_lanes& c) noexcept {
    LANES_UNROLL
    for (int k0 = 0; k0 < vectors; k0 += chains) {
      value t[chains];
      LANES_UNROLL
      for (int k = 0; k < chains; ++k) t[k] = cos_argument(load(x, k0 + k));
      sin_block<chains>(t);
      LANES_UNROLL
      for (int k = 0; k < chains; ++k) store(c, k0 + k, t[k]);
    }
  }

  static constexpr group_kernel_table table(const char* name) {
    return {name, binary<mul>, binary<add>, cos_sin, cos};
  }
};

}  // namespace
}  // namespace console_io::detail
