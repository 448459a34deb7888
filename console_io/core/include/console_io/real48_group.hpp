// real48_group: the values of one computation at several instants at once, one lane an instant.
//
// Every operation on a group is the real48 operation on each lane, to the bit; the lanes are
// computed side by side in the processor's vector registers where it has them (AVX-512 or AVX2,
// chosen at run time; CONSOLE_IO_ISA=scalar|avx2|avx512 forces one). A failing operation fails
// on its lanes only: in a synthesis each lane is an instant whose first failing statement is
// kept, with its place, and raised when that instant's pass is due (see synthesis.hpp); outside
// one, the error of the first failing lane is raised at once, as the scalar operation would.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console_io/detail/group_lanes.hpp"
#include "console_io/elementary.hpp"
#include "console_io/real48.hpp"

namespace console_io {

inline constexpr std::size_t group_capacity = detail::group_capacity;

class real48_group {
 public:
  // Zero in every lane.
  real48_group() noexcept : lanes_{} {}
  // x in every lane. Implicit, so that S = 0 and A0/2 + S read as they are written.
  real48_group(real48 x) noexcept;        // NOLINT(google-explicit-constructor)
  real48_group(std::int32_t n) noexcept;  // NOLINT(google-explicit-constructor)

  real48 operator[](std::size_t lane) const noexcept;
  void set(std::size_t lane, real48 x) noexcept;

  const detail::group_lanes& lanes() const noexcept { return lanes_; }
  detail::group_lanes& lanes() noexcept { return lanes_; }

  // Lanes not set yet, for a result that a kernel writes whole.
  struct unset_t {};
  explicit real48_group(unset_t) noexcept {}

 private:
  detail::group_lanes lanes_;
};

struct group_cos_and_sin {
  real48_group cos{real48_group::unset_t{}}, sin{real48_group::unset_t{}};
};

namespace detail {

// The kernels of the instruction set in use: CONSOLE_IO_ISA's when it names one the processor
// has, otherwise the widest it has. Chosen on the first call.
const group_kernel_table& group_kernels() noexcept;
// Another table from now on (the benchmarks compare them in one process).
void use_group_kernels(const group_kernel_table& table) noexcept;

// The failure of an operation on the lanes of `failed` (bit i for lane i), with error `code`, at
// the place of the call to this function in the program: in a synthesis, noted for each of those
// lanes that has not failed before; otherwise raised for the first of them.
CONSOLE_IO_NOMERGE [[gnu::noinline, gnu::cold]] void lanes_failed(std::uint32_t failed, int code);

}  // namespace detail

// The operators: each failing statement keeps a call of its own (lanes_failed), so that its
// place is its own, as the scalar operators keep theirs.
CONSOLE_IO_INLINE real48_group operator+(const real48_group& x, const real48_group& y) {
  real48_group r{real48_group::unset_t{}};
  if (const std::uint32_t failed = detail::group_kernels().add(x.lanes(), y.lanes(), r.lanes()))
      [[unlikely]]
    detail::lanes_failed(failed, error_overflow);
  return r;
}
CONSOLE_IO_INLINE real48_group operator+(real48 x, const real48_group& y) {
  real48_group r{real48_group::unset_t{}};
  if (const std::uint32_t failed =
          detail::group_kernels().add(real48_group(x).lanes(), y.lanes(), r.lanes())) [[unlikely]]
    detail::lanes_failed(failed, error_overflow);
  return r;
}
CONSOLE_IO_INLINE real48_group operator+(const real48_group& x, real48 y) {
  real48_group r{real48_group::unset_t{}};
  if (const std::uint32_t failed =
          detail::group_kernels().add(x.lanes(), real48_group(y).lanes(), r.lanes())) [[unlikely]]
    detail::lanes_failed(failed, error_overflow);
  return r;
}
CONSOLE_IO_INLINE real48_group operator*(real48 x, const real48_group& y) {
  real48_group r{real48_group::unset_t{}};
  if (const std::uint32_t failed =
          detail::group_kernels().mul(real48_group(x).lanes(), y.lanes(), r.lanes())) [[unlikely]]
    detail::lanes_failed(failed, error_overflow);
  return r;
}

// cos and sin of every lane, to the bit what cos_sin gives; they never fail.
inline group_cos_and_sin cos_sin(const real48_group& x) noexcept {
  group_cos_and_sin r;
  detail::group_kernels().cos_sin(x.lanes(), r.cos.lanes(), r.sin.lanes());
  return r;
}
inline real48_group cos(const real48_group& x) noexcept {
  real48_group r{real48_group::unset_t{}};
  detail::group_kernels().cos(x.lanes(), r.lanes());
  return r;
}

}  // namespace console_io
