// The 8-bit terminal sets by glibc iconv.
#include <iconv.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "console_io/encoding.hpp"

namespace console_io {
namespace {

// А..я. The Ukrainian and Belarusian letters of 0xF2..0xF7 are not required: KOI8-R lacks them.
bool is_cyrillic_letter(std::uint8_t ch) {
  return (ch >= 0x80 && ch <= 0xAF) || (ch >= 0xE0 && ch <= 0xEF);
}

}  // namespace

bool terminal_charset::system_converts_to(const char* codeset) {
  iconv_t cd = iconv_open(codeset, "CP866");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  iconv_close(cd);
  return true;
}

std::optional<terminal_charset> terminal_charset::by_iconv(const char* codeset) {
  iconv_t cd = iconv_open(codeset, "CP866");
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  terminal_charset cs;
  cs.name_ = codeset;
  for (unsigned c = 0; c < 128; ++c) {  // the sets the console takes are supersets of ASCII
    cs.forms_[c].bytes[0] = static_cast<char>(c);
    cs.forms_[c].size = 1;
  }
  bool has_letters = true;
  for (unsigned c = 128; c < 256; ++c) {
    char in = static_cast<char>(c);
    char* in_ptr = &in;
    std::size_t in_left = 1;
    std::array<char, 16> out{};
    char* out_ptr = out.data();
    std::size_t out_left = out.size();
    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial shift state
    std::size_t r = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
    std::size_t size = out.size() - out_left;
    if (r == static_cast<std::size_t>(-1) || size == 0 || size > max_form) {
      if (is_cyrillic_letter(static_cast<std::uint8_t>(c))) has_letters = false;
      continue;
    }
    std::copy_n(out.begin(), size, cs.forms_[c].bytes.begin());
    cs.forms_[c].size = static_cast<std::uint8_t>(size);
  }
  iconv_close(cd);
  if (!has_letters) return std::nullopt;
  return cs;
}

}  // namespace console_io
