// sqrt, sin, cos and arctan step by step on the exact model: the method exactly as the system
// defines it, each step one operation of real48_oracle (one rounding each), with its own copy of
// the constants by their bytes. Nothing here comes from the library, so a step that the library
// reorders, merges or rounds differently shows as other bytes.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "real48_oracle.hpp"

namespace elementary_reference {

using real48_oracle::bytes_type;

// An operation of a step failed; the library's functions never fail on these arguments, so the
// test reports it as a difference.
struct step_failed {
  int error;
};

namespace detail {

inline bytes_type checked(const real48_oracle::outcome& r) {
  if (r.error != 0) throw step_failed{r.error};
  return r.bytes;
}
inline bytes_type add(const bytes_type& x, const bytes_type& y) {
  return checked(real48_oracle::add(x, y));
}
inline bytes_type sub(const bytes_type& x, const bytes_type& y) {
  return checked(real48_oracle::subtract(x, y));
}
inline bytes_type mul(const bytes_type& x, const bytes_type& y) {
  return checked(real48_oracle::multiply(x, y));
}
inline bytes_type div(const bytes_type& x, const bytes_type& y) {
  return checked(real48_oracle::divide(x, y));
}
inline bool less(const bytes_type& x, const bytes_type& y) {
  return real48_oracle::compare(x, y) < 0;
}
inline bool is_zero(const bytes_type& x) {
  return x[0] == 0;
}
inline bool is_negative(const bytes_type& x) {
  return !is_zero(x) && (x[5] & 0x80u) != 0;
}

constexpr bytes_type zero{};
constexpr bytes_type one{0x81, 0x00, 0x00, 0x00, 0x00, 0x00};
constexpr bytes_type half_pi{0x81, 0x21, 0xA2, 0xDA, 0x0F, 0x49};
constexpr bytes_type pi{0x82, 0x21, 0xA2, 0xDA, 0x0F, 0x49};
constexpr bytes_type two_pi{0x83, 0x21, 0xA2, 0xDA, 0x0F, 0x49};

// The sine coefficients, about -1/15!, 1/13!, ..., -1/3!, in their order of use.
constexpr std::array<bytes_type, 7> sine_coefficients = {{
    {0x58, 0x9D, 0x39, 0x9F, 0x3F, 0xD7},
    {0x60, 0x43, 0x9D, 0x30, 0x92, 0x30},
    {0x67, 0xAA, 0x3F, 0x28, 0x32, 0xD7},
    {0x6E, 0xB6, 0x2A, 0x1D, 0xEF, 0x38},
    {0x74, 0x0D, 0xD0, 0x00, 0x0D, 0xD0},
    {0x7A, 0x88, 0x88, 0x88, 0x88, 0x08},
    {0x7E, 0xAB, 0xAA, 0xAA, 0xAA, 0xAA},
}};
// The arc tangent coefficients, about -1/11, 1/9, -1/7, 1/5, -1/3.
constexpr std::array<bytes_type, 5> arctan_coefficients = {{
    {0x7D, 0xE8, 0xA2, 0x8B, 0x2E, 0xBA},
    {0x7D, 0x8E, 0xE3, 0x38, 0x8E, 0x63},
    {0x7E, 0x49, 0x92, 0x24, 0x49, 0x92},
    {0x7E, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C},
    {0x7F, 0xAB, 0xAA, 0xAA, 0xAA, 0xAA},
}};
// Below small_limit the arc tangent series is used directly; limit_0 and limit_1 end ranges 0
// and 1; each range has a centre c (about tan of its angle) and the angle.
constexpr bytes_type small_limit{0x7E, 0x4A, 0x8E, 0xE9, 0x6F, 0x0C};
constexpr bytes_type limit_0{0x7F, 0xE7, 0xCF, 0xCC, 0x13, 0x54};
constexpr bytes_type limit_1{0x80, 0xB5, 0x9E, 0x8A, 0x6F, 0x44};
struct range {
  bytes_type centre, angle;
};
constexpr std::array<range, 3> ranges = {{
    {{0x7F, 0xF6, 0xF4, 0xA2, 0x30, 0x09}, {0x7F, 0x6A, 0xC1, 0x91, 0x0A, 0x06}},  // pi/12
    {{0x80, 0x82, 0x2C, 0x3A, 0xCD, 0x13}, {0x80, 0x6A, 0xC1, 0x91, 0x0A, 0x06}},  // pi/6
    {{0x81, 0x00, 0x00, 0x00, 0x00, 0x00}, {0x80, 0x21, 0xA2, 0xDA, 0x0F, 0x49}},  // pi/4
}};

}  // namespace detail

// z = t*t; p = C[0]*z; then p = (p + C[i]) * z for each further coefficient; then (p + 1) * t.
inline bytes_type series(const bytes_type& t, std::span<const bytes_type> c) {
  using namespace detail;
  const bytes_type z = mul(t, t);
  bytes_type p = mul(c[0], z);
  for (std::size_t i = 1; i < c.size(); ++i) p = mul(add(p, c[i]), z);
  p = add(p, one);
  return mul(p, t);
}

inline bytes_type frac(const bytes_type& y) {
  return detail::sub(y, real48_oracle::int_part(y));
}

// Each function below may note, in `path`, the branches its argument takes, comma-separated in
// the order taken, so that a table can show each row still reaches the branch it is there for.
inline void note(std::string* path, const std::string& step) {
  if (path == nullptr) return;
  if (!path->empty()) *path += ",";
  *path += step;
}

// The root of a positive x (a negative x is run-time error 207, outside this reference).
inline bytes_type sqrt_steps(const bytes_type& x, std::string* path) {
  using namespace detail;
  if (is_zero(x)) {
    note(path, "zero");
    return zero;
  }
  // The first guess: x's fraction under an exponent byte that halves the unbiased exponent,
  // rounding toward minus infinity.
  const auto signed_e = static_cast<std::int8_t>(static_cast<std::uint8_t>(x[0] + 128));
  note(path, signed_e < 0 ? "e' negative" : "e' not negative");
  const int halved = signed_e >> 1;  // an arithmetic shift: floor
  bytes_type g = x;
  g[0] = static_cast<std::uint8_t>(halved + 128);
  const int limit = static_cast<int>(g[0]) - 20;
  for (int count = 1;; ++count) {
    bytes_type n = add(div(x, g), g);
    // Halving by the exponent byte must stay a number; error 0 says it would not.
    if (n[0] <= 1) throw step_failed{0};
    n[0] = static_cast<std::uint8_t>(n[0] - 1);
    const bytes_type d = sub(n, g);
    g = n;
    if (is_zero(d) || static_cast<int>(d[0]) < limit) {
      note(path, std::to_string(count) + " steps");
      return g;
    }
  }
}

inline bytes_type sin_steps(const bytes_type& x, std::string* path) {
  using namespace detail;
  if (x[0] < 108) {
    note(path, "tiny");
    return is_zero(x) ? zero : x;
  }
  bytes_type t = x;
  if (!less(real48_oracle::absolute(x), two_pi)) {
    note(path, "reduced");
    t = mul(frac(div(x, two_pi)), two_pi);
  }
  if (is_negative(t)) {
    note(path, "+2pi");
    t = add(t, two_pi);
  }
  bool negate = false;
  if (!less(t, pi)) {
    note(path, "-pi");
    negate = true;
    t = sub(t, pi);
  }
  if (!less(t, half_pi)) {
    note(path, "pi-t");
    t = add(pi, real48_oracle::negated(t));
  }
  if (t[0] >= 108) {
    note(path, "series");
    t = series(t, sine_coefficients);
  } else {
    note(path, "no series");
  }
  return negate ? real48_oracle::negated(t) : t;
}

inline bytes_type cos_steps(const bytes_type& x, std::string* path) {
  using namespace detail;
  return sin_steps(real48_oracle::negated(add(x, real48_oracle::negated(half_pi))), path);
}

inline bytes_type arctan_steps(const bytes_type& x, std::string* path) {
  using namespace detail;
  if (is_zero(x)) {
    note(path, "zero");
    return zero;
  }
  bytes_type t = real48_oracle::absolute(x);
  const bool reciprocal = !less(t, one);
  if (reciprocal) {
    note(path, "1/t");
    t = div(one, t);
  }
  bytes_type r;
  if (less(t, small_limit)) {
    note(path, "series");
    r = series(t, arctan_coefficients);
  } else {
    const std::size_t k = less(t, limit_0) ? 0 : less(t, limit_1) ? 1 : 2;
    note(path, "range " + std::to_string(k));
    const bytes_type u = div(sub(t, ranges[k].centre), add(mul(t, ranges[k].centre), one));
    r = add(series(u, arctan_coefficients), ranges[k].angle);
  }
  if (reciprocal) r = sub(half_pi, r);
  if (is_negative(x)) {
    note(path, "negative");
    if (!is_zero(r)) r[5] = static_cast<std::uint8_t>(r[5] | 0x80u);
  }
  return r;
}

inline bytes_type sqrt(const bytes_type& x) {
  return sqrt_steps(x, nullptr);
}
inline bytes_type sin(const bytes_type& x) {
  return sin_steps(x, nullptr);
}
inline bytes_type cos(const bytes_type& x) {
  return cos_steps(x, nullptr);
}
inline bytes_type arctan(const bytes_type& x) {
  return arctan_steps(x, nullptr);
}

}  // namespace elementary_reference
