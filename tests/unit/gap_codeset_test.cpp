// The terminal's set from the spellings a locale's codeset comes in: upper or lower case, with
// '-', '_' or nothing between the parts. Each spelling must give the set it names, form for form
// as iconv writes it from CP866, and never fall back to UTF-8 while iconv knows the set.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "console_io/encoding.hpp"
#include "iconv_form.hpp"

using console_io::terminal_charset;
using testing_support::iconv_form;

namespace {

std::string hex(std::string_view s) {
  std::string out;
  for (unsigned char c : s) {
    char b[4];
    std::snprintf(b, sizeof b, "%02X ", c);
    out += b;
  }
  return out;
}

TEST(CodesetSpellings, EachSpellingGivesTheSetItNames) {
  struct row {
    const char* spelling;
    const char* set;  // the set's name as iconv knows it
  };
  const row rows[] = {
      {"IBM_866", "CP866"},
      {"CP_866", "CP866"},
      {"ibm866", "CP866"},
      {"cp866", "CP866"},
      {"866", "CP866"},
      {"IBM-866", "CP866"},
      {"csIBM866", "CP866"},
      {"KOI8_R", "KOI8-R"},
      {"koi8_r", "KOI8-R"},
      {"koi8r", "KOI8-R"},
      {"KOI8-R", "KOI8-R"},
      {"windows_1251", "CP1251"},
      {"WINDOWS-1251", "CP1251"},
      {"cp1251", "CP1251"},
      {"CP_1251", "CP1251"},
      {"ISO_8859_5", "ISO-8859-5"},
      {"iso_8859-5", "ISO-8859-5"},
      {"iso8859-5", "ISO-8859-5"},
      {"ISO88595", "ISO-8859-5"},
      {"utf_8", "UTF-8"},
      {"UTF_8", "UTF-8"},
      {"utf8", "UTF-8"},
      {"Utf-8", "UTF-8"},
      // sets without the Cyrillic letters: UTF-8, whatever the spelling
      {"ISO_8859_1", "UTF-8"},
      {"ANSI_X3.4-1968", "UTF-8"},
  };
  for (const row& r : rows) {
    const terminal_charset cs = terminal_charset::for_codeset(r.spelling);
    if (!testing_support::iconv_knows(r.set)) ADD_FAILURE() << "iconv lacks " << r.set;
    int differing = 0;
    for (unsigned c = 0; c < 256 && differing < 3; ++c) {
      const std::optional<std::string> expected = iconv_form(r.set, static_cast<std::uint8_t>(c));
      const std::string_view got = cs.form(static_cast<std::uint8_t>(c));
      if (hex(got) != hex(expected.value_or(""))) {
        ++differing;
        ADD_FAILURE() << r.spelling << " (" << cs.name() << "), CP866 " << std::hex << c << ": "
                      << hex(got) << "where " << r.set << " has " << hex(expected.value_or(""));
      }
    }
  }
}

}  // namespace

// A set the system converts to is known, with the Cyrillic letters or without; a name that no
// set answers to is not (a locale naming it gets UTF-8 and a notice).
TEST(CodesetSpellings, KnownTellsASetWithoutCyrillicFromNone) {
  struct row {
    const char* codeset;
    bool known;
  };
  const row rows[] = {{"UTF-8", true},      {"utf8", true},       {"CP866", true},
                      {"IBM866", true},     {"KOI8_R", true},     {"koi8-r", true},
                      {"ISO-8859-1", true}, {"ISO_8859-5", true}, {"NO-SUCH-SET", false},
                      {"", false},          {"KOI8_Q", false}};
  for (const row& r : rows) {
    EXPECT_EQ(terminal_charset::known(r.codeset), r.known) << r.codeset;
  }
}
