// The two exponent bytes that the arithmetic of real48 is built on, in a header of plain
// constants that the kernels of every instruction set can include (see group_lanes.hpp).
#pragma once

namespace console_io::detail {

// The exponent byte of the values in [1, 2).
inline constexpr int exponent_bias = 129;
// The exponent byte from which a value holds no bit of weight below 1: there its significand
// (2^39 and up) counts units, and a value of exponent byte e is significand * 2^(e - 168).
inline constexpr int integer_exponent = exponent_bias + 39;

}  // namespace console_io::detail
