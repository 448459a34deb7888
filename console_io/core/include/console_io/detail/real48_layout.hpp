// The two exponent bytes that the arithmetic of real48 is built on, in a header of plain
// constants that the kernels of every instruction set can include (see group_lanes.hpp).
#pragma once

#include <cstdint>

namespace console_io::detail {

// The exponent byte of the values in [1, 2).
inline constexpr int exponent_bias = 129;
// The exponent byte from which a value holds no bit of weight below 1: there its significand
// (2^39 and up) counts units, and a value of exponent byte e is significand * 2^(e - 168).
inline constexpr int integer_exponent = exponent_bias + 39;

// The six bytes of a value, exponent byte first: the form in which the constants are written.
struct value_bytes {
  std::uint8_t b[6];
};

// The constants of the system, by their bytes.
inline constexpr value_bytes half_pi_bytes = {{0x81, 0x21, 0xA2, 0xDA, 0x0F, 0x49}};
inline constexpr value_bytes pi_bytes = {{0x82, 0x21, 0xA2, 0xDA, 0x0F, 0x49}};
inline constexpr value_bytes two_pi_bytes = {{0x83, 0x21, 0xA2, 0xDA, 0x0F, 0x49}};

}  // namespace console_io::detail
