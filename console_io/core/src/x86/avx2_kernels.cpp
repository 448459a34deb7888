// The group kernels on AVX2: four lanes a vector, two vectors side by side. Built with -mavx2
// for this file only; chosen at run time where the processor has it.
#include <immintrin.h>

#include "lane_kernels.hpp"

namespace console_io::detail {
namespace {

struct avx2 {
  using vu = std::uint64_t __attribute__((vector_size(32)));
  using vi = std::int64_t __attribute__((vector_size(32)));
  using vd = double __attribute__((vector_size(32)));
  static constexpr int width = 4;
  static constexpr int block = 4;

  // The four 20 x 20-bit products of the halves, from the processor's 32 x 32-bit multiply:
  // a * b = p11 * 2^40 + (p10 + p01) * 2^20 + p00, and floor of that by 2^32 is
  // (p11 * 2^20 + p10 + p01 + floor(p00 / 2^20)) / 2^12, each step exact within 64 bits.
  static LANES_INLINE vu mul32(vu a, vu b) { return vu(_mm256_mul_epu32(__m256i(a), __m256i(b))); }
  static LANES_INLINE vu product_over_2_32(vu a, vu b) {
    const vu low = vu{} + 0xFFFFF;
    const vu a0 = a & low, a1 = a >> 20, b0 = b & low, b1 = b >> 20;
    const vu middle = mul32(a1, b1) << 20;
    return (middle + mul32(a1, b0) + mul32(a0, b1) + (mul32(a0, b0) >> 20)) >> 12;
  }
  // The place of the leading 1 from the exponent of the lane as a double: exact, as every
  // value here is below 2^52.
  static LANES_INLINE vu leading_zeros(vu m) {
    const vd as_double = vd(m | 0x4330000000000000) - 4503599627370496.0;
    const vu count = 1086 - (vu(as_double) >> 52);
    return vu(_mm256_blendv_epi8(__m256i(count), __m256i(vu{} + 64), __m256i(m == 0)));
  }
  static LANES_INLINE vi larger(vi a, vi b) {
    const vi m = a > b;
    return (a & m) | (b & ~m);
  }
  static LANES_INLINE vi magnitude(vi a) {
    const vi m = a < 0;
    return ((-a) & m) | (a & ~m);
  }
  static LANES_INLINE std::uint32_t bits(vi m) {
    return static_cast<std::uint32_t>(_mm256_movemask_pd(__m256d(m)));
  }
};

}  // namespace

extern const group_kernel_table avx2_group_kernels = lane_kernels<avx2>::table("avx2");

}  // namespace console_io::detail
