// What the fuzz targets share: a failed property ends the run with the input that broke it, and
// independent references for the grammar and the values of typed numbers. The references use
// std::regex, std::from_chars and strtold, none of the code they check.
#pragma once

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <regex>
#include <string>
#include <string_view>

#include "console_io/real48.hpp"

namespace fuzz_support {

inline std::string printable(std::string_view bytes) {
  std::string out;
  char hex[8];
  for (unsigned char c : bytes) {
    if (c >= 33 && c < 127 && c != '\\') {
      out += static_cast<char>(c);
    } else {
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

inline std::string describe(console_io::real48 x) {
  auto b = x.bytes();
  char text[64];
  std::snprintf(text, sizeof text, "%02X %02X %02X %02X %02X %02X (%.17g)", b[0], b[1], b[2], b[3],
                b[4], b[5], x.to_double());
  return text;
}

// A broken property: the message names it, libFuzzer keeps the input that led here.
[[noreturn]] inline void fail(const char* property, const std::string& detail) {
  std::fprintf(stderr, "property broken: %s\n  %s\n", property, detail.c_str());
  std::abort();
}

#define FUZZ_EXPECT(condition, detail)                            \
  do {                                                            \
    if (!(condition)) ::fuzz_support::fail(#condition, (detail)); \
  } while (0)

// The largest and the smallest non-zero real48 magnitudes, and one unit of 2^-39: the relative
// step of the type and a bound on every rounded operation (half of it for an exactly rounded
// one, a little more for an addition that drops the bits far below its last).
inline const long double max_real = std::ldexp(2.0L - std::ldexp(1.0L, -39), 126);
inline const long double min_real = std::ldexp(1.0L, -128);
inline const long double op_error = std::ldexp(1.0L, -39);

inline long double value_of(console_io::real48 x) {
  return x.to_double();
}

// ---- integer syntax ------------------------------------------------------------------------

// The value of an integer token, by the grammar sign? (digits | "$" hexdigits) and its ranges,
// or nullopt for a malformed one.
inline std::optional<std::int32_t> reference_int(std::string_view token) {
  static const std::regex grammar(R"(([+-]?)(?:([0-9]+)|\$([0-9A-Fa-f]+)))");
  std::match_results<std::string_view::const_iterator> m;
  if (!std::regex_match(token.begin(), token.end(), m, grammar)) return std::nullopt;
  const bool negative = m.length(1) == 1 && *m[1].first == '-';
  std::string digits = m[2].matched ? m[2].str() : m[3].str();
  digits.erase(0, digits.find_first_not_of('0'));
  if (digits.empty()) digits = "0";
  if (m[2].matched) {
    if (digits.size() > 10) return std::nullopt;
    std::int64_t magnitude = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    std::int64_t value = negative ? -magnitude : magnitude;
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(value);
  }
  if (digits.size() > 8) return std::nullopt;  // more than 32 significant bits
  std::uint32_t bits = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), bits, 16);
  if (negative) bits = ~bits + 1;
  return static_cast<std::int32_t>(bits);
}

// ---- real syntax ---------------------------------------------------------------------------

// A real token taken apart by the grammar: sign, mantissa digits, digits behind the point,
// exponent. nullopt when the grammar does not match or the exponent lies outside -63..63.
struct real_parts {
  bool negative = false;
  std::string digits;  // before and behind the point, in order
  long fraction_digits = 0;
  long exponent = 0;
};

inline std::optional<real_parts> reference_real_parts(std::string_view token) {
  static const std::regex grammar(R"(([+-]?)(?:([0-9]+)(?:\.([0-9]*))?|\.([0-9]*))(?:[Ee](.*))?)");
  std::match_results<std::string_view::const_iterator> m;
  if (!std::regex_match(token.begin(), token.end(), m, grammar)) return std::nullopt;
  real_parts parts;
  parts.negative = m.length(1) == 1 && *m[1].first == '-';
  std::string behind = m[3].matched ? m[3].str() : m[4].str();
  parts.digits = m[2].str() + behind;
  parts.fraction_digits = static_cast<long>(behind.size());
  if (m[5].matched) {
    auto e = reference_int(token.substr(static_cast<std::size_t>(m.position(5)),
                                        static_cast<std::size_t>(m.length(5))));
    if (!e || *e < -63 || *e > 63) return std::nullopt;
    parts.exponent = *e;
  }
  return parts;
}

// The exact decimal value of the digits times 10^scale, to long double precision (64 bits,
// far finer than the 40 bits under test).
inline long double decimal_value(const std::string& digits, long scale) {
  if (digits.find_first_not_of('0') == std::string::npos) return 0.0L;
  std::string text = digits + "e" + std::to_string(scale);
  return std::strtold(text.c_str(), nullptr);
}

// The number of digits that take part in rounded operations: leading zeros keep the
// accumulator at an exact zero.
inline long significant_digits(const std::string& digits) {
  auto first = digits.find_first_not_of('0');
  return first == std::string::npos ? 0 : static_cast<long>(digits.size() - first);
}

}  // namespace fuzz_support

namespace fuzz_support {

// How far a written real lies from the value, and a read real from its token.
//
// power_of_ten(m) is a table entry, off by at most 7.6E-13 (10^28's entry is the worst), times
// 10 up to three times, each product rounded: within 7.6E-13 + 3 units. decimal_digits scales
// |x| by one such power and may multiply by 10 once more: its digit string stands for |x| within
// 7.6E-13 + 5 units, and reading a token of at most 11 significant digits (an exact accumulator)
// costs the same again, the extra division by 10^36 of a small scale included. Keeping N
// significant digits half up adds half a unit in the Nth digit, which relative to d1.d2... (at
// least 1) is at most 0.5 * 10^(1 - N).
inline constexpr long double table_error = 7.6E-13L;
inline long double digits_error() {
  return table_error + 5 * op_error;
}

// |read(scientific text of x with N digits) - x| <= this * |x|.
inline long double scientific_readback_bound(int kept) {
  return 0.5L * std::pow(10.0L, 1 - kept) + 2 * digits_error();
}

// parse_real's own error for a token with `digits` significant mantissa digits: each digit past
// the twelfth costs a rounded product and a rounded sum, then one power and one product or
// quotient (two when the scale is below -36).
inline long double parse_bound(long digits) {
  return table_error + (2 * digits + 8) * op_error;
}

}  // namespace fuzz_support
