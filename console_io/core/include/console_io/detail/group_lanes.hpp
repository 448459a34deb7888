// The lanes of a group of values in the working form, field by field, and the table of the
// kernels that compute on them. Plain data only: the kernels of each instruction set include this
// and nothing of the number type, so that no inline function of the type is compiled there for a
// processor that others may not have.
#pragma once

#include <cstddef>
#include <cstdint>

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

// The constants of sin and cos (elementary.cpp holds them): the series in the order of use, and
// the bounds of the argument reduction.
struct sine_constants {
  lane_constant series[7];
  lane_constant one, half_pi, pi, two_pi;
  std::int64_t series_threshold;  // below this exponent byte sin(t) is t
};
extern const sine_constants sine_steps;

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
