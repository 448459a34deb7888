// The lanes of a group of values in the working form, field by field, and the table of the
// kernels that compute on them. Plain data only: the kernels of each instruction set include this
// and nothing of the number type, so that no inline function of the type is compiled there for a
// processor that others may not have.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console_io/detail/real48_layout.hpp"

namespace console_io::detail {

// The lanes of a group: at most this many instants are computed at once.
inline constexpr std::size_t group_capacity = 32;

// Lane i holds the working form (detail::unpacked) of the value at instant i: the significand
// with its leading 1 at bit 47 (0 for zero), the exponent byte (0 for zero), 1 for negative.
struct group_lanes {
  alignas(64) std::uint64_t significand[group_capacity];
  alignas(64) std::int64_t exponent[group_capacity];
  alignas(64) std::uint64_t negative[group_capacity];
};

// The kernels of one instruction set. mul and add give the lanes whose result overflows (205) as
// bits of a mask, lane i as bit i; cos_sin and cos cannot fail. Every lane's result is to the bit
// the scalar kernel's on that lane.
struct group_kernel_table {
  const char* name;
  std::uint32_t (*mul)(const group_lanes& x, const group_lanes& y, group_lanes& r) noexcept;
  std::uint32_t (*add)(const group_lanes& x, const group_lanes& y, group_lanes& r) noexcept;
  void (*cos_sin)(const group_lanes& x, group_lanes& c, group_lanes& s) noexcept;
  void (*cos)(const group_lanes& x, group_lanes& c) noexcept;
};

// One value of the working form, as plain words, for the constants the kernels need.
struct lane_constant {
  std::uint64_t significand;
  std::int64_t exponent;
  std::uint64_t negative;
};

// The working form of a constant from its bytes, at compile time only (consteval: no code of it
// is built for any instruction set). elementary.cpp checks it against the type's own unpacking.
consteval lane_constant lane_of(const value_bytes& v) {
  std::uint64_t w = 0;
  for (int i = 0; i < 6; ++i) w |= std::uint64_t{v.b[i]} << (8 * i);
  const std::uint64_t exponent = w & 0xFF;
  if (exponent == 0) return {0, 0, 0};
  const std::uint64_t fraction = w & (((std::uint64_t{1} << 39) - 1) << 8);
  return {fraction | (std::uint64_t{1} << 47), static_cast<std::int64_t>(exponent), (w >> 47) & 1};
}

// The constants of sin and cos, by their bytes: the sine series in the order of use (near
// -1/15!, 1/13!, ..., -1/3!), and 1.
inline constexpr value_bytes sine_series_bytes[7] = {
    {{0x58, 0x9D, 0x39, 0x9F, 0x3F, 0xD7}},  // -7.647163731813581E-13
    {{0x60, 0x43, 0x9D, 0x30, 0x92, 0x30}},  //  1.605904383681299E-10
    {{0x67, 0xAA, 0x3F, 0x28, 0x32, 0xD7}},  // -2.505210305636706E-8
    {{0x6E, 0xB6, 0x2A, 0x1D, 0xEF, 0x38}},  //  2.755731922397808E-6
    {{0x74, 0x0D, 0xD0, 0x00, 0x0D, 0xD0}},  // -1.984126984126977E-4
    {{0x7A, 0x88, 0x88, 0x88, 0x88, 0x08}},  //  8.333333333325754E-3
    {{0x7E, 0xAB, 0xAA, 0xAA, 0xAA, 0xAA}},  // -0.1666666666667425
};
inline constexpr value_bytes one_bytes = {{0x81, 0x00, 0x00, 0x00, 0x00, 0x00}};  // 1.0

// The same in the working form, for the kernels that compute many lanes at once, seen by them as
// constants at compile time (so that the signs and exponents they fix need no work at run time):
// the series, and the bounds of the argument reduction.
struct sine_constants {
  lane_constant series[7];
  lane_constant one, half_pi, pi, two_pi;
  std::int64_t series_threshold;  // below this exponent byte sin(t) is t
};
inline constexpr sine_constants sine_steps = {
    {lane_of(sine_series_bytes[0]), lane_of(sine_series_bytes[1]), lane_of(sine_series_bytes[2]),
     lane_of(sine_series_bytes[3]), lane_of(sine_series_bytes[4]), lane_of(sine_series_bytes[5]),
     lane_of(sine_series_bytes[6])},
    lane_of(one_bytes),
    lane_of(half_pi_bytes),
    lane_of(pi_bytes),
    lane_of(two_pi_bytes),
    108,  // below 2^-21 the sine series would add nothing
};

// The tables of the instruction sets this build has (on x86-64: AVX2 and AVX-512).
extern const group_kernel_table scalar_group_kernels;
#if defined(__x86_64__) && !defined(_WIN32) && !defined(__EMSCRIPTEN__)
#define CONSOLE_IO_VECTOR_KERNELS 1
extern const group_kernel_table avx2_group_kernels;
extern const group_kernel_table avx512_group_kernels;
#endif

// The tables this processor can run: the scalar one first, then the wider ones it has, in order.
struct runnable_group_kernels {
  const group_kernel_table* table[3];
  std::size_t count;
};
runnable_group_kernels group_kernels_runnable() noexcept;

}  // namespace console_io::detail
