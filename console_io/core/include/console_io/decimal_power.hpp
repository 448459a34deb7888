// The powers of ten shared by the written forms of reals and by the reading of typed reals.
#pragma once

#include <array>

#include "console_io/real48.hpp"

namespace console_io {

// decimal_power_table[j] is the real48 nearest to 10^(4j). Entries 0 to 4 are exact; the rest are
// given by their bytes, which are authoritative (the decimals beside them are what they stand for).
inline constexpr std::array<real48, 10> decimal_power_table = {
    real48(1),
    real48(10000),
    real48(100000000),
    try_mul(real48(10000), real48(100000000)).value,           // 10^12, exact
    try_mul(real48(100000000), real48(100000000)).value,       // 10^16, exact
    real48::from_bytes({0xC3, 0xAC, 0xC5, 0xEB, 0x78, 0x2D}),  // 9.999999999994862E+19
    real48::from_bytes({0xD0, 0xCD, 0xCE, 0x1B, 0xC2, 0x53}),  // 1.0000000000000789E+24
    real48::from_bytes({0xDE, 0xF9, 0x78, 0x39, 0x3F, 0x01}),  // 1.0000000000007597E+28
    real48::from_bytes({0xEB, 0x2B, 0xA8, 0xAD, 0xC5, 0x1D}),  // 9.999999999993503E+31
    real48::from_bytes({0xF8, 0xC9, 0x7B, 0xCE, 0x97, 0x40}),  // 9.999999999999665E+35
};

inline constexpr int max_power_of_ten = 38;

namespace detail {
// power_of_ten(m) for every m, formed once by the rule below.
constexpr std::array<real48, max_power_of_ten + 1> make_powers_of_ten() {
  std::array<real48, max_power_of_ten + 1> powers{};
  for (int m = 0; m <= max_power_of_ten; ++m) {
    real48 p = decimal_power_table[static_cast<std::size_t>(m / 4)];
    for (int i = 0; i < m % 4; ++i) p = try_mul(p, real48(10)).value;  // cannot overflow: 10^38
    powers[static_cast<std::size_t>(m)] = p;
  }
  return powers;
}
inline constexpr std::array<real48, max_power_of_ten + 1> powers_of_ten = make_powers_of_ten();
}  // namespace detail

// 10^m for m from 0 to 38: the table entry for the multiple of 4 at or below m, multiplied by 10
// a further (m mod 4) times, each product rounded.
constexpr real48 power_of_ten(int m) noexcept {
  return detail::powers_of_ten[static_cast<std::size_t>(m)];
}

}  // namespace console_io
