/*
 * Picks the language of the messages from the locale variables and turns message texts into bytes
 * of the terminal's set. A text comes from tr in CP866, may get an error's text added, and ends in
 * in_terminal_set, which encodes it piece by piece around the words that fill its "{}" places.
 */
#include "console_io/messages.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "console_detail.hpp"

namespace console_io {
namespace {

bool set(const char* value) {
  return value != nullptr && *value != '\0';
}

// "ru_RU.KOI8-R@euro", "ru" and "ru:en"'s "ru" all begin with their language, two or three
// letters before '_', '.', '@' or the end.
std::string_view language_part(std::string_view name) {
  return name.substr(0, name.find_first_of("_.@"));
}

}  // namespace

std::string quoted(std::string_view word) {
  std::string out = "'";
  for (char c : word) {
    auto byte = static_cast<unsigned char>(c);
    // The unsigned byte matters: as a signed char, a letter above 127 would be negative and become
    // '?'.
    out += byte < 32 || byte == 127 ? '?' : c;
  }
  return out + "'";
}

// An unset, "C" or "POSIX" locale gives English whatever the list says. Otherwise the first "ru"
// or "en" in the list wins: "de:ru" gives Russian even under de_DE.
message_language language_of(const char* lc_all, const char* lc_messages, const char* lang,
                             const char* language_list) noexcept {
  const char* locale = set(lc_all) ? lc_all : set(lc_messages) ? lc_messages : lang;
  if (!set(locale) || std::strcmp(locale, "C") == 0 || std::strcmp(locale, "POSIX") == 0) {
    return message_language::english;
  }
  if (set(language_list)) {
    std::string_view list = language_list;
    while (!list.empty()) {
      std::string_view entry = list.substr(0, list.find(':'));
      // The last entry has no colon after it: "ru:en" loses 3 characters, then min holds the cut
      // to 2.
      list.remove_prefix(std::min(list.size(), entry.size() + 1));
      std::string_view code = language_part(entry);
      if (code == "ru") return message_language::russian;
      if (code == "en") return message_language::english;
    }
  }
  return language_part(locale) == "ru" ? message_language::russian : message_language::english;
}

std::string in_terminal_set(std::string_view cp866, std::initializer_list<std::string_view> words) {
  const terminal_charset charset = detail::locale_charset();
  std::string out;
  const std::string_view* next = words.begin();
  for (;;) {
    std::size_t place = cp866.find("{}");
    // A "{}" beyond the last word stays as text, and surplus words are dropped.
    if (place == std::string_view::npos || next == words.end()) break;
    charset.encode(cp866.substr(0, place), out);
    // Words go in unconverted, so they must be in the terminal's set already.
    out += *next++;
    cp866.remove_prefix(place + 2);
  }
  charset.encode(cp866, out);
  return out;
}

std::string message(const char* english, std::initializer_list<std::string_view> words) {
  return in_terminal_set(tr(english), words);
}

std::string message(const char* english, int error, std::initializer_list<std::string_view> words) {
  std::string text = tr(english);
  text += ' ';
  text += error_text(error);
  return in_terminal_set(text, words);
}

}  // namespace console_io
