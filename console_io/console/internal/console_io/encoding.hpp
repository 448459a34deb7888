// The terminal's character set, and the conversions between it and code page 866.
//
// Inside the system every text is CP866. The terminal shows and sends its own set, named by the
// locale: UTF-8 on nearly every system today, sometimes an 8-bit Cyrillic set. Each CP866
// character has one written form in that set (one to four bytes), and typed bytes are read back
// by matching them against those forms, so both directions follow one table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace console_io {

class terminal_charset {
 public:
  // UTF-8, by the fixed CP866 table.
  static terminal_charset utf8();
  // CP866 itself: every byte stands for itself.
  static terminal_charset cp866();
  // A set that the system converts to (glibc iconv; on Windows its code pages, by the same
  // names), provided it has the Cyrillic letters; nothing otherwise.
  static std::optional<terminal_charset> by_iconv(const char* codeset);
  // The set the console uses for a locale codeset (nl_langinfo(CODESET)): UTF-8 as UTF-8, CP866
  // unchanged, another set with the Cyrillic letters through iconv, and UTF-8 for a set without
  // them (ANSI_X3.4-1968 of the C locale), since Russian texts cannot be shown in ASCII and the
  // terminal behind such a locale is nearly always a UTF-8 one.
  static terminal_charset for_codeset(std::string_view codeset);
  // Whether the system converts to the set named at all, with or without the Cyrillic letters
  // (a name that no system set answers to is not).
  static bool known(std::string_view codeset);

  // The name of the set, as iconv knows it.
  const std::string& name() const noexcept { return name_; }

  // The written form of a CP866 character; empty when the set lacks it.
  std::string_view form(std::uint8_t ch) const noexcept {
    const written& w = forms_[ch];
    return {w.bytes.data(), w.size};
  }
  // Appends the terminal form of CP866 text; a character the set lacks is written as "?".
  void encode(std::string_view cp866_text, std::string& out) const;

  // The longest written form of a character (UTF-8 needs three for the box drawing characters).
  static constexpr std::size_t max_form = 4;

 private:
  struct written {
    std::array<char, max_form> bytes{};
    std::uint8_t size = 0;
  };
  // The spellings a set is looked up by, and whether the system converts to one (charset_*.cpp).
  static std::array<std::string, 3> spellings(std::string_view codeset);
  static bool system_converts_to(const char* codeset);

  std::array<written, 256> forms_{};
  std::string name_;
};

// Typed bytes of 0x80..0xFF back to CP866 characters. ASCII bytes never reach it: they are the
// same in every set the console supports, so they are keys by themselves.
class input_decoder {
 public:
  explicit input_decoder(const terminal_charset& charset) noexcept : charset_(&charset) {}

  // Feeds one byte. Gives the CP866 character when it completes a written form; nothing while a
  // form is still incomplete, or when the bytes can begin no form (invalid input, or a character
  // with no CP866 form), which are dropped.
  std::optional<std::uint8_t> feed(std::uint8_t byte) noexcept;
  // Drops an incomplete form (an ASCII byte or the end of the input came in its middle).
  void reset() noexcept { size_ = 0; }
  bool incomplete() const noexcept { return size_ != 0; }

 private:
  enum class match { none, prefix, whole };
  match look_up(std::uint8_t& ch) const noexcept;

  const terminal_charset* charset_;
  std::array<char, terminal_charset::max_form> pending_{};
  std::size_t size_ = 0;
};

}  // namespace console_io
