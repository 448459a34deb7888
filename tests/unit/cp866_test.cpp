// Code page 866 texts and the terminal character sets: the compile-time literal, the fixed table
// against glibc iconv, the choice of set for a locale codeset, and the decoding of typed bytes.
#include "console_io/cp866.hpp"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <string_view>
#include <vector>

#include "console_io/encoding.hpp"

using namespace console_io;

namespace {

// The conversion of `in` from one set to another by iconv; nullopt when iconv refuses.
std::optional<std::string> by_iconv(const char* to, const char* from, std::string_view in) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string input(in);
  std::string out(in.size() * 4 + 4, '\0');
  char* in_ptr = input.data();
  std::size_t in_left = input.size();
  char* out_ptr = out.data();
  std::size_t out_left = out.size();
  std::size_t r = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
  iconv_close(cd);
  if (r == static_cast<std::size_t>(-1)) return std::nullopt;
  out.resize(out.size() - out_left);
  return out;
}

std::string hex_bytes(std::string_view s) {
  std::string out;
  char b[4];
  for (unsigned char c : s) {
    std::snprintf(b, sizeof b, "%02X ", c);
    out += b;
  }
  return out;
}

// The literal is made while compiling: these hold or the test file does not compile.
static_assert("введите A0"_cp866 == std::string_view("\xA2\xA2\xA5\xA4\xA8\xE2\xA5 A0"));
static_assert(""_cp866.empty());
static_assert("Ёё№"_cp866 == std::string_view("\xF0\xF1\xFC"));
static_assert("АЯаяпрё"_cp866.size() == 7);

TEST(Cp866Literal, GivesTheCodePageBytesOfEveryKindOfCharacter) {
  struct row {
    std::string_view literal;
    std::string_view bytes;
  };
  const row rows[] = {
      {"K=", "K="},
      {"Я"_cp866, "\x9F"},
      {"п"_cp866, "\xAF"},
      {"р"_cp866, "\xE0"},
      {"я"_cp866, "\xEF"},
      {"─┼█"_cp866, "\xC4\xC5\xDB"},
      {"°√\u00A0"_cp866, "\xF8\xFB\xFF"},
      {"введите частоту F"_cp866, "\xA2\xA2\xA5\xA4\xA8\xE2\xA5 \xE7\xA0\xE1\xE2\xAE\xE2\xE3 F"},
  };
  for (const row& r : rows) EXPECT_EQ(hex_bytes(r.literal), hex_bytes(r.bytes));
}

TEST(Cp866Table, AgreesWithIconvForEveryUpperByte) {
  for (unsigned c = 0x80; c <= 0xFF; ++c) {
    std::string byte(1, static_cast<char>(c));
    std::optional<std::string> expected = by_iconv("UTF-8", "CP866", byte);
    ASSERT_TRUE(expected) << "iconv has no CP866 (glibc gconv modules missing?)";
    EXPECT_EQ(terminal_charset::utf8().form(static_cast<std::uint8_t>(c)), *expected)
        << "byte " << std::hex << c;
  }
}

TEST(Cp866Table, FromUnicodeInvertsTheTable) {
  for (unsigned c = 0; c <= 0xFF; ++c) {
    auto b = static_cast<std::uint8_t>(c);
    EXPECT_EQ(cp866::from_unicode(cp866::to_unicode(b)), b) << c;
  }
  EXPECT_FALSE(cp866::from_unicode(U'€'));
  EXPECT_FALSE(cp866::from_unicode(U'é'));
  EXPECT_FALSE(cp866::from_unicode(0x0400));  // Ѐ, just before the Cyrillic runs
}

TEST(TerminalCharset, ChosenFromTheLocaleCodeset) {
  struct row {
    const char* codeset;
    const char* used;
  };
  const row rows[] = {
      {"UTF-8", "UTF-8"},
      {"utf8", "UTF-8"},
      {"CP866", "CP866"},
      {"IBM866", "CP866"},
      {"KOI8-R", "KOI8-R"},
      {"CP1251", "CP1251"},
      {"ISO-8859-5", "ISO-8859-5"},
      // no Cyrillic letters, or no such set: UTF-8
      {"ANSI_X3.4-1968", "UTF-8"},
      {"ISO-8859-1", "UTF-8"},
      {"", "UTF-8"},
      {"NO-SUCH-SET", "UTF-8"},
  };
  for (const row& r : rows) {
    EXPECT_EQ(terminal_charset::for_codeset(r.codeset).name(), r.used) << r.codeset;
  }
}

TEST(TerminalCharset, EightBitSetsWriteWhatIconvWrites) {
  // A view first: clang 14 crashes on a std::string initialised directly from the literal.
  const std::string_view text = "введите шаг выдачи сигнала по времени DT, Ёё"_cp866;
  for (const char* set : {"KOI8-R", "CP1251", "ISO-8859-5"}) {
    terminal_charset cs = terminal_charset::for_codeset(set);
    std::string out;
    cs.encode(text, out);
    std::optional<std::string> expected = by_iconv(set, "CP866", text);
    ASSERT_TRUE(expected) << set;
    EXPECT_EQ(hex_bytes(out), hex_bytes(*expected)) << set;
  }
}

TEST(TerminalCharset, UnchangedForCp866AndAQuestionMarkForWhatASetLacks) {
  std::string out;
  terminal_charset::cp866().encode("\x80\xC4\xFF", out);
  EXPECT_EQ(out, "\x80\xC4\xFF");
  out.clear();
  terminal_charset::for_codeset("CP1251").encode("─"_cp866, out);  // no CP1251 form
  EXPECT_EQ(out, "?");
}

// Typed bytes back to CP866, a byte at a time: what comes out after each byte.
TEST(InputDecoder, AssemblesCharactersAndDropsWhatHasNoCp866Form) {
  struct row {
    const char* name;
    const char* set;
    std::string_view in;
    std::string_view out;  // the CP866 characters that come out
  };
  const row rows[] = {
      {"Cyrillic letters", "UTF-8", "дЯё", "\xA4\x9F\xF1"},
      {"box drawing, three bytes", "UTF-8", "─", "\xC4"},
      {"euro sign: no CP866 form", "UTF-8", "€д", "\xA4"},
      {"Latin letter with accent", "UTF-8", "éд", "\xA4"},
      {"a lone continuation byte", "UTF-8",
       "\x80\xBF"
       "д",
       "\xA4"},
      {"a lead byte cut short", "UTF-8", "\xD0\xD0\xB4", "\xA4"},
      {"four-byte character", "UTF-8",
       "\xF0\x9F\x98\x80"
       "д",
       "\xA4"},
      {"KOI8-R letters", "KOI8-R", "\xC4\xF1", "\xA4\x9F"},
      {"CP866 unchanged", "CP866", "\x80\xFF", "\x80\xFF"},
  };
  for (const row& r : rows) {
    terminal_charset cs = terminal_charset::for_codeset(r.set);
    input_decoder d(cs);
    std::string out;
    for (char c : r.in) {
      if (auto ch = d.feed(static_cast<std::uint8_t>(c))) out += static_cast<char>(*ch);
    }
    EXPECT_EQ(hex_bytes(out), hex_bytes(r.out)) << r.name;
  }
}

}  // namespace
