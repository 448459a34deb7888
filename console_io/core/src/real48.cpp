#include "console_io/real48.hpp"

#include <cmath>

namespace console_io {

arith_result try_nearest(double x) noexcept {
  if (std::isnan(x)) return {real48{}, error_invalid_operation};
  if (std::isinf(x)) return {real48{}, error_overflow};
  const auto bits = std::bit_cast<std::uint64_t>(x);
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  // Zero, and the subnormal doubles, which lie far below 2^-128.
  if (biased == 0) return {real48{}};
  // The 53-bit significand with its leading 1 at bit 47: the five bits dropped lie below the one
  // that decides the rounding.
  const std::uint64_t significand =
      (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  return detail::packed(detail::round_and_pack(static_cast<std::uint32_t>(bits >> 63),
                                               biased - 1023 + real48::exponent_bias,
                                               significand >> 5));
}

}  // namespace console_io
