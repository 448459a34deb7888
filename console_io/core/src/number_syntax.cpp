// The syntax of typed integers and reals. Both parsers walk the token once, keep everything in
// registers and form a real's value by the same rounded real48 operations as the arithmetic.
#include "console_io/number_syntax.hpp"

#include <bit>
#include <cstdint>

#include "console_io/decimal_power.hpp"

namespace console_io {

namespace {

constexpr bool is_digit(char c) noexcept {
  return c >= '0' && c <= '9';
}

// The value of a hexadecimal digit, or -1 for any other byte.
constexpr int hex_digit(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// "$" and its digits, the "$" already taken: the 32 bits they stand for, nullopt when there are
// no digits, a byte that is not one, or a significant bit beyond the 32nd.
std::optional<std::uint32_t> hex_bits(std::string_view digits) noexcept {
  if (digits.empty()) return std::nullopt;
  std::uint32_t bits = 0;
  for (char c : digits) {
    int d = hex_digit(c);
    if (d < 0) return std::nullopt;
    // Leading zeros never get here with bits set, so any number of them is taken.
    if (bits >> 28 != 0) return std::nullopt;
    bits = bits << 4 | static_cast<std::uint32_t>(d);
  }
  return bits;
}

// Decimal digits: their value, capped just above 2^31 so that a long run cannot wrap, or
// nullopt when there are none or a byte is not a digit.
std::optional<std::uint64_t> decimal_magnitude(std::string_view digits) noexcept {
  if (digits.empty()) return std::nullopt;
  constexpr std::uint64_t cap = (std::uint64_t{1} << 31) + 1;
  std::uint64_t value = 0;
  for (char c : digits) {
    if (!is_digit(c)) return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > cap) value = cap;
  }
  return value;
}

// An integer below 2^40 as the real48 that holds it exactly.
real48 exact_value(std::uint64_t n) noexcept {
  if (n == 0) return real48{};
  const int top = 63 - std::countl_zero(n);  // position of the highest 1 bit
  return real48::from_fields(false, static_cast<unsigned>(real48::exponent_bias + top),
                             n << (39 - top));
}

}  // namespace

std::optional<std::int32_t> parse_int(std::string_view token) noexcept {
  bool negative = false;
  if (!token.empty() && (token.front() == '+' || token.front() == '-')) {
    negative = token.front() == '-';
    token.remove_prefix(1);
  }
  if (!token.empty() && token.front() == '$') {
    auto bits = hex_bits(token.substr(1));
    if (!bits) return std::nullopt;
    // Two's complement throughout: "$FFFFFFFF" is -1 and "-$80000000" is -2^31 again.
    std::uint32_t v = negative ? 0u - *bits : *bits;
    return static_cast<std::int32_t>(v);
  }
  auto magnitude = decimal_magnitude(token);
  if (!magnitude) return std::nullopt;
  if (*magnitude > (negative ? std::uint64_t{1} << 31 : std::uint64_t{0x7FFFFFFF}))
    return std::nullopt;
  auto v = static_cast<std::uint32_t>(*magnitude);
  return static_cast<std::int32_t>(negative ? 0u - v : v);
}

std::optional<real48> parse_real(std::string_view token) noexcept {
  const bool negative = !token.empty() && token.front() == '-';
  if (!token.empty() && (token.front() == '+' || token.front() == '-')) token.remove_prefix(1);

  // The mantissa: every digit, before and behind the point, enters acc as acc * 10 + digit.
  // Digits that end with an overflow make the token malformed; the rest of its syntax no longer
  // matters then.
  //
  // While acc stays below 2^40 it is an integer of at most 40 bits, which real48 holds exactly, so
  // both operations are exact and an integer register gives the same value; past that the
  // rounded operations take over from the value reached.
  constexpr std::uint64_t exact_limit = std::uint64_t{1} << 40;
  std::uint64_t exact = 0;
  bool rounding = false;
  real48 acc;
  std::int64_t fraction_digits = 0;
  bool any_digit = false, point = false;
  std::size_t i = 0;
  for (; i < token.size(); ++i) {
    char c = token[i];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (!is_digit(c)) break;
    any_digit = true;
    if (point) ++fraction_digits;
    const auto digit = static_cast<unsigned>(c - '0');
    if (!rounding) {
      if (exact * 10 + digit < exact_limit) {
        exact = exact * 10 + digit;
        continue;
      }
      rounding = true;
      acc = exact_value(exact);
    }
    arith_result r = try_mul(acc, real48(10));
    if (r.error == 0) r = try_add(r.value, real48(static_cast<std::int32_t>(digit)));
    if (r.error != 0) return std::nullopt;
    acc = r.value;
  }
  if (!any_digit && !point) return std::nullopt;
  if (!rounding) acc = exact_value(exact);

  std::int64_t exponent = 0;
  if (i < token.size()) {
    if (token[i] != 'E' && token[i] != 'e') return std::nullopt;
    auto e = parse_int(token.substr(i + 1));
    if (!e || *e < -63 || *e > 63) return std::nullopt;
    exponent = *e;
  }

  std::int64_t s = exponent - fraction_digits;
  if (s < -36) {
    // Two divisions, so that a scale beyond the powers of ten still reaches small values.
    acc = try_div(acc, power_of_ten(36)).value;  // cannot overflow: |acc| only shrinks
    s += 36;
  }
  if (s < -max_power_of_ten || s > max_power_of_ten) return std::nullopt;
  arith_result r = s >= 0 ? try_mul(acc, power_of_ten(static_cast<int>(s)))
                          : try_div(acc, power_of_ten(static_cast<int>(-s)));
  if (r.error != 0) return std::nullopt;
  // An underflow has already given +0, and negation keeps a zero +0.
  return negative ? -r.value : r.value;
}

}  // namespace console_io
