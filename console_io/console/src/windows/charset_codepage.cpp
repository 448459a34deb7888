// The 8-bit terminal sets on Windows, which has no iconv: the same sets by the system's own
// code pages, named as iconv names them.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console_io/cp866.hpp"
#include "console_io/encoding.hpp"

namespace console_io {
namespace {

// А..я. The Ukrainian and Belarusian letters of 0xF2..0xF7 are not required: KOI8-R lacks them.
bool is_cyrillic_letter(std::uint8_t ch) {
  return (ch >= 0x80 && ch <= 0xAF) || (ch >= 0xE0 && ch <= 0xEF);
}

// The code page of an iconv name: "KOI8-R", "ISO-8859-5", "CP1251", "WINDOWS-1251", "IBM855";
// 0 for a name that stands for none.
UINT code_page_of(std::string_view codeset) {
  std::string name;
  for (char c : codeset) {
    if (c == '-' || c == '_') continue;
    name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  struct named {
    std::string_view name;
    UINT page;
  };
  static constexpr named pages[] = {
      {"KOI8R", 20866}, {"KOI8U", 21866}, {"ISO88595", 28595}, {"MACCYRILLIC", 10007}};
  for (const named& n : pages) {
    if (name == n.name) return n.page;
  }
  for (std::string_view prefix : {"WINDOWS", "CP", "IBM"}) {
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    std::string_view digits = std::string_view(name).substr(prefix.size());
    if (digits.size() > 5 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return 0;
    }
    return static_cast<UINT>(std::strtoul(std::string(digits).c_str(), nullptr, 10));
  }
  return 0;
}

}  // namespace

bool terminal_charset::system_converts_to(const char* codeset) {
  UINT page = code_page_of(codeset);
  return page != 0 && IsValidCodePage(page) != 0;
}

std::optional<terminal_charset> terminal_charset::by_iconv(const char* codeset) {
  UINT page = code_page_of(codeset);
  // UTF-7, UTF-8 and the like are not 8-bit sets; for_codeset takes UTF-8 before coming here.
  if (page == 0 || page == CP_UTF7 || page == CP_UTF8 || IsValidCodePage(page) == 0) {
    return std::nullopt;
  }
  terminal_charset cs;
  cs.name_ = codeset;
  for (unsigned c = 0; c < 128; ++c) {  // the sets the console takes are supersets of ASCII
    cs.forms_[c].bytes[0] = static_cast<char>(c);
    cs.forms_[c].size = 1;
  }
  bool has_letters = true;
  for (unsigned c = 128; c < 256; ++c) {
    wchar_t ch = static_cast<wchar_t>(cp866::to_unicode(static_cast<std::uint8_t>(c)));
    std::array<char, 16> out{};
    BOOL lacks = FALSE;
    // No best fit: a character the set lacks has no form, rather than a look-alike.
    int size = WideCharToMultiByte(page, WC_NO_BEST_FIT_CHARS, &ch, 1, out.data(),
                                   static_cast<int>(out.size()), nullptr, &lacks);
    if (size <= 0 || lacks != FALSE || static_cast<std::size_t>(size) > max_form) {
      if (is_cyrillic_letter(static_cast<std::uint8_t>(c))) has_letters = false;
      continue;
    }
    std::copy_n(out.begin(), size, cs.forms_[c].bytes.begin());
    cs.forms_[c].size = static_cast<std::uint8_t>(size);
  }
  if (!has_letters) return std::nullopt;
  return cs;
}

}  // namespace console_io
