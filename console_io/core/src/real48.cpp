#include "console_io/real48.hpp"

#include <cmath>
#include <cstring>

namespace console_io {

arith_result try_nearest(double x) noexcept {
  if (std::isnan(x)) return {real48{}, error_invalid_operation};
  if (std::isinf(x)) return {real48{}, error_overflow};
  if (x == 0.0) return {real48{}};
  std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  bool negative = (bits >> 63) != 0;
  int biased = static_cast<int>((bits >> 52) & 0x7FF);
  if (biased == 0) return {real48{}};  // subnormal doubles lie far below 2^-128
  std::uint64_t significand = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  int e = biased - 1023 + 129;
  // 53 bits to 40: add half of the 13 dropped bits, halfway cases away from zero.
  std::uint64_t q = (significand + (std::uint64_t{1} << 12)) >> 13;
  if (q >> 40) {
    q >>= 1;
    ++e;
  }
  if (e <= 0) return {real48{}};
  if (e > 255) return {real48{}, error_overflow};
  return {detail::pack(negative, e, q)};
}

}  // namespace console_io
