// The group kernels on AVX-512 (F, DQ, CD, VL and IFMA): eight lanes a vector, four vectors side
// by side. Built with those for this file only; chosen at run time where the processor has them.
#include <immintrin.h>

#include "lane_kernels.hpp"

namespace console_io::detail {
namespace {

struct avx512 {
  using vu = std::uint64_t __attribute__((vector_size(64)));
  using vi = std::int64_t __attribute__((vector_size(64)));
  using vd = double __attribute__((vector_size(64)));
  static constexpr int width = 8;
  static constexpr int block = 4;

  // The 80-bit product of two 40-bit significands in two 52-bit halves (IFMA): bits 0..51 and
  // 52..103, of which floor(a * b / 2^32) takes bits 32 up.
  static LANES_INLINE vu product_over_2_32(vu a, vu b) {
    const __m512i zero = _mm512_setzero_si512();
    const vu low = vu(_mm512_madd52lo_epu64(zero, __m512i(a), __m512i(b)));
    const vu high = vu(_mm512_madd52hi_epu64(zero, __m512i(a), __m512i(b)));
    return (high << 20) | (low >> 32);
  }
  static LANES_INLINE vu leading_zeros(vu m) { return vu(_mm512_lzcnt_epi64(__m512i(m))); }
  // In their masked forms with every lane taken: GCC 12's unmasked ones pass an undefined vector
  // that -Wuninitialized reports.
  static LANES_INLINE vi larger(vi a, vi b) {
    return vi(_mm512_mask_max_epi64(__m512i(a), 0xFF, __m512i(a), __m512i(b)));
  }
  static LANES_INLINE vi magnitude(vi a) {
    return vi(_mm512_mask_abs_epi64(__m512i(a), 0xFF, __m512i(a)));
  }
  static LANES_INLINE std::uint32_t bits(vi m) { return _mm512_movepi64_mask(__m512i(m)); }
};

}  // namespace

extern const group_kernel_table avx512_group_kernels = lane_kernels<avx512>::table("avx512");

}  // namespace console_io::detail
