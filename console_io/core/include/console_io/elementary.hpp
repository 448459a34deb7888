// sqrt, sin, cos and arctan, each a fixed sequence of real48 operations, so that every result is
// the same to the bit wherever it runs.
#pragma once

#include <span>

#include "console_io/real48.hpp"

namespace console_io {

// t * (1 + z*(c[n-1] + z*(... + z*(c[1] + z*c[0])))) with z = t*t, in exactly that order; c
// holds at least one coefficient. Raises 205 as its operations do.
real48 series(real48 t, std::span<const real48> c);

// y - int_part(y).
real48 frac(real48 y) noexcept;

namespace detail {
// The root of an x above zero.
real48 sqrt_of_positive(real48 x) noexcept;
}  // namespace detail

// The square root; run-time error 207 for a negative x, raised at the place of the call.
CONSOLE_IO_INLINE real48 sqrt(real48 x) {
  if (x.is_negative()) [[unlikely]]
    raise_run_error(error_invalid_operation);
  if (x.is_zero()) return real48{};
  return detail::sqrt_of_positive(x);
}

// Sine and cosine of x in radians, and the arc tangent in -pi/2..pi/2. They accept every value.
real48 sin(real48 x) noexcept;
real48 cos(real48 x) noexcept;
real48 arctan(real48 x) noexcept;

// cos(x) and sin(x), to the bit what cos and sin give, computed side by side: the two chains
// overlap, so that both take little more time than one. For a program that needs both of one
// argument, as a Fourier series does.
struct cos_and_sin {
  real48 cos, sin;
};
cos_and_sin cos_sin(real48 x) noexcept;

}  // namespace console_io
