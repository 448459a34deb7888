// The written forms of reals, integers, texts and characters, as pure functions: a value in,
// the characters of its item out. The console writes them; nothing here does any output.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console_io/real48.hpp"

namespace console_io {

// The decimal form of |x| that write_real works from: twelve digits d1..d12 (each 0..9, d1 from 1
// to 9 for a non-zero value) and an exponent k, so that |x| is about d1.d2...d12 * 10^k.
// Zero gives twelve zeros and k = 0.
struct decimal_form {
  std::array<std::uint8_t, 12> digits{};
  int k = 0;
};
decimal_form decimal_digits(real48 x) noexcept;

// The characters of one item, without the blanks of its field: at most 64 of them.
struct item_text {
  std::array<char, 64> chars{};
  std::uint8_t size = 0;
  std::string_view view() const noexcept { return {chars.data(), size}; }
};

// write_real's item: the scientific form when decimals < 0, the fixed form otherwise.
item_text real_text(real48 value, std::int16_t width, std::int16_t decimals) noexcept;
// write_int's item: "-" for a negative value, then the digits without leading zeros.
item_text int_text(std::int32_t value) noexcept;

// The blanks in front of an item of `size` characters in a field of `width`: none when the
// width is zero, negative or not larger than the item; the item is never cut.
constexpr std::size_t field_padding(std::int16_t width, std::size_t size) noexcept {
  return width > 0 && static_cast<std::size_t>(width) > size
             ? static_cast<std::size_t>(width) - size
             : 0;
}

// The whole field, padding included, as the console writes it.
std::string write_real_text(real48 value, std::int16_t width, std::int16_t decimals);
std::string write_int_text(std::int32_t value, std::int16_t width);
std::string write_str_text(std::string_view text, std::int16_t width);
std::string write_char_text(char ch, std::int16_t width);

}  // namespace console_io
