// The syntax of typed numbers, as pure functions: a token in, its value or "malformed" out.
// A token is the run of characters with codes 33 to 255 that a read takes from the input line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "console_io/real48.hpp"

namespace console_io {

// The run-time error of a token that does not match its syntax or whose value is out of range.

// The longest tokens read_int() and read_real() take; the rest of the run stays unread.
inline constexpr std::size_t int_token_limit = 32;
inline constexpr std::size_t real_token_limit = 64;

// Integer syntax: an optional sign, then decimal digits (within -2147483648..2147483647) or "$"
// and hexadecimal digits (at most 32 significant bits, two's complement, a "-" negating it).
// nullopt for a malformed token (error 106); an empty token is malformed too.
std::optional<std::int32_t> parse_int(std::string_view token) noexcept;

// Real syntax: an optional sign, a mantissa ("5", "5.", ".5", "."), an optional exponent "E" or
// "e" with an integer of the integer syntax within -63..63. The value is formed by real48
// operations; an overflow on the way makes the token malformed, an underflow gives 0.
std::optional<real48> parse_real(std::string_view token) noexcept;

}  // namespace console_io
