// Code page 866, the character set of every text inside the system.
//
// Bytes 0x00..0x7F are ASCII; 0x80..0xFF hold the Cyrillic alphabet, box drawing and a few signs.
// The source code keeps the Russian texts readable: "введите A0"_cp866 is written in UTF-8 and
// turned into its CP866 bytes while compiling, so a character that CP866 lacks is a compile error
// rather than a wrong byte on the screen.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace console_io {
namespace cp866 {

// The Unicode character of each byte 0x80..0xFF.
inline constexpr std::array<char32_t, 128> upper_half = {
    // 0x80: А..Я
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  //
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  //
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  //
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  //
    // 0xA0: а..п
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  //
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  //
    // 0xB0: shades and box drawing
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  //
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  //
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  //
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  //
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  //
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  //
    // 0xE0: р..я
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  //
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  //
    // 0xF0: Ё ё Є є Ї ї Ў ў ° ∙ · √ № ¤ ■ no-break space
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,  //
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,  //
};

// The Unicode character of a CP866 byte. The control codes stay control codes.
constexpr char32_t to_unicode(std::uint8_t byte) noexcept {
  return byte < 0x80 ? char32_t{byte} : upper_half[byte - 0x80u];
}

// The CP866 byte of a Unicode character, or nothing when code page 866 has no such character.
constexpr std::optional<std::uint8_t> from_unicode(char32_t ch) noexcept {
  if (ch < 0x80) return static_cast<std::uint8_t>(ch);
  // The letters are the common case: А..п and р..я are two runs.
  if (ch >= 0x0410 && ch <= 0x043F) return static_cast<std::uint8_t>(0x80 + (ch - 0x0410));
  if (ch >= 0x0440 && ch <= 0x044F) return static_cast<std::uint8_t>(0xE0 + (ch - 0x0440));
  for (std::size_t i = 0; i < upper_half.size(); ++i) {
    if (upper_half[i] == ch) return static_cast<std::uint8_t>(0x80 + i);
  }
  return std::nullopt;
}

// A string literal as a template argument, for the literal operator below.
template <std::size_t N>
struct fixed_string {
  char chars[N]{};
  constexpr fixed_string(const char (&text)[N]) noexcept {  // NOLINT(google-explicit-constructor)
    for (std::size_t i = 0; i < N; ++i) chars[i] = text[i];
  }
  static constexpr std::size_t size() noexcept { return N - 1; }  // without the final NUL
};

// Thrown only while compiling: reaching it in a constant evaluation is the compile error.
struct not_in_code_page_866 {};
struct malformed_utf8 {};

namespace detail {

// Decodes the UTF-8 sequence at text[i], advancing i past it.
constexpr char32_t next_utf8(const char* text, std::size_t size, std::size_t& i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned lead = byte(i++);
  if (lead < 0x80) return lead;
  int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
  if (more < 0) throw malformed_utf8{};
  char32_t ch = lead & (0x3Fu >> more);
  for (int k = 0; k < more; ++k) {
    if (i >= size || (byte(i) & 0xC0) != 0x80) throw malformed_utf8{};
    ch = (ch << 6) | (byte(i++) & 0x3Fu);
  }
  return ch;
}

template <fixed_string S>
constexpr std::size_t character_count() {
  std::size_t count = 0;
  for (std::size_t i = 0; i < S.size(); ++count) next_utf8(S.chars, S.size(), i);
  return count;
}

template <std::size_t M>
struct text {
  std::array<char, M + 1> chars{};  // one more, so that an empty text has storage
  constexpr std::string_view view() const noexcept { return {chars.data(), M}; }
};

template <fixed_string S>
constexpr auto convert() {
  text<character_count<S>()> out{};
  std::size_t k = 0;
  for (std::size_t i = 0; i < S.size();) {
    std::optional<std::uint8_t> b = from_unicode(next_utf8(S.chars, S.size(), i));
    if (!b) throw not_in_code_page_866{};
    out.chars[k++] = static_cast<char>(*b);
  }
  return out;
}

// One stored copy of each converted text, so the views handed out never dangle.
template <fixed_string S>
inline constexpr auto stored = convert<S>();

}  // namespace detail
}  // namespace cp866

inline namespace literals {

// "введите A0"_cp866: the CP866 bytes of a UTF-8 source text, made while compiling.
template <cp866::fixed_string S>
consteval std::string_view operator""_cp866() {
  return cp866::detail::stored<S>.view();
}

}  // namespace literals
}  // namespace console_io
