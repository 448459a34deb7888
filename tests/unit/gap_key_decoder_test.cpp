// The key decoder at the end of a line and at the edges of the terminal's character set.
//
// A line ends with CR, LF or CR LF, each one Enter: the LF of a CR LF is swallowed only when it
// comes directly behind the CR. Every other byte between them (a letter, Esc, a cursor key, a
// control character, part of a multi-byte character) makes the LF an Enter of its own, and a CR
// cut from its LF by the end of a read still makes one Enter with it.
//
// Every character of the upper half of code page 866 that a terminal set has is typed in that
// set's bytes as iconv writes them, and must come back as itself: the decoder's ranges start and
// end exactly where the set's do.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console_io/encoding.hpp"
#include "console_io/line_editor.hpp"
#include "iconv_form.hpp"

using namespace console_io;
using testing_support::iconv_form;

namespace {

struct typed {
  std::string keys;  // the keys, by their codes: 13 is Enter, 27 Esc, 8 Backspace
  std::vector<std::string> lines;
};

// The reads as the console takes them: an empty read is a pause, which times out only while an
// Esc waits for the rest of a sequence (otherwise the console waits without a timeout); the end of
// the input times out whatever waits.
typed type_in(const std::vector<std::string>& reads,
              const terminal_charset& cs = terminal_charset::utf8()) {
  key_decoder decoder(cs);
  line_editor editor;
  typed out;
  std::string echo;
  editor.begin();
  auto apply = [&](std::uint8_t k) {
    out.keys += static_cast<char>(k);
    if (editor.apply(k, echo)) {
      out.lines.emplace_back(editor.line());
      editor.begin();
    }
  };
  for (const std::string& read : reads) {
    if (read.empty() && decoder.escape_waiting()) {
      for (std::uint8_t k : decoder.timeout()) apply(k);
    }
    for (char c : read) {
      for (std::uint8_t k : decoder.feed(static_cast<std::uint8_t>(c))) apply(k);
    }
  }
  for (std::uint8_t k : decoder.timeout()) apply(k);
  if (editor.length() != 0) {  // a last line without its line end, as the console ends it
    editor.finish(echo);
    out.lines.emplace_back(editor.line());
  }
  return out;
}

std::string shown(std::string_view s) {
  std::string out;
  for (unsigned char c : s) {
    if (c >= 32 && c < 127) {
      out += static_cast<char>(c);
    } else {
      char b[8];
      std::snprintf(b, sizeof b, "<%02X>", c);
      out += b;
    }
  }
  return out;
}

struct line_end_case {
  const char* name;
  std::vector<std::string> reads;
  std::string keys;
  std::vector<std::string> lines;
};

TEST(KeyDecoderLineEnds, ALineFeedIsSwallowedOnlyDirectlyBehindACarriageReturn) {
  const std::vector<line_end_case> cases = {
      {"a CR b LF: two Enters", {"a\rb\n"}, "a\rb\r", {"a\r\n", "b\r\n"}},
      {"CR LF LF: an Enter and an empty line", {"\r\n\n"}, "\r\r", {"\r\n", "\r\n"}},
      {"CR CR", {"\r\r"}, "\r\r", {"\r\n", "\r\n"}},
      {"CR CR LF", {"\r\r\n"}, "\r\r", {"\r\n", "\r\n"}},
      {"CR LF CR LF", {"1\r\n2\r\n"}, "1\r2\r", {"1\r\n", "2\r\n"}},
      {"LF CR", {"\n\r"}, "\r\r", {"\r\n", "\r\n"}},
      {"LF LF", {"\n\n"}, "\r\r", {"\r\n", "\r\n"}},
      {"LF CR LF", {"\n\r\n"}, "\r\r", {"\r\n", "\r\n"}},
      {"CR then Esc at the end of the input", {"5\r\x1b"}, "5\r\x1b", {"5\r\n"}},
      {"CR Esc LF", {"\r\x1b\n"}, "\r\x1b\r", {"\r\n", "\r\n"}},
      {"Esc CR LF", {"7\x1b\r\n"}, "7\x1b\r", {"\r\n"}},
      {"CR, a cursor key, LF", {"\r\x1b[A\n"}, "\r\r", {"\r\n", "\r\n"}},
      {"CR, F1 by SS3, LF", {"\r\x1bOP\n"}, "\r\r", {"\r\n", "\r\n"}},
      {"CR DEL LF", {"\r\x7f\n"}, "\r\b\r", {"\r\n", "\r\n"}},
      {"CR NUL LF", {std::string("\r\0\n", 3)}, std::string("\r\0\r", 3), {"\r\n", "\r\n"}},
      {"CR Ctrl-Z LF", {"\r\x1a\n"}, "\r\x1a\r", {"\r\n", "\r\n"}},
      {"CR, a Cyrillic letter, LF", {"\r\xD0\x90\n"}, "\r\x80\r", {"\r\n", "\x80\r\n"}},
      {"CR, half a letter, LF", {"\r\xD0\n"}, "\r\r", {"\r\n", "\r\n"}},
      {"CR at the end of the input", {"9\r"}, "9\r", {"9\r\n"}},
      {"no line end at the end of the input", {"9"}, "9", {"9\r\n"}},
      {"CR and LF in two reads", {"3\r", "\n4\r"}, "3\r4\r", {"3\r\n", "4\r\n"}},
      {"CR, a pause, LF: no timeout without an Esc", {"3\r", "", "\n"}, "3\r", {"3\r\n"}},
      {"an Esc timed out between CR and LF", {"\r\x1b", "", "\n"}, "\r\x1b\r", {"\r\n", "\r\n"}},
  };
  for (const line_end_case& c : cases) {
    typed t = type_in(c.reads);
    EXPECT_EQ(shown(t.keys), shown(c.keys)) << c.name;
    ASSERT_EQ(t.lines.size(), c.lines.size()) << c.name;
    for (std::size_t i = 0; i < c.lines.size(); ++i)
      EXPECT_EQ(shown(t.lines[i]), shown(c.lines[i])) << c.name << ", line " << i;
  }
}

// Ctrl-D and Ctrl-F take the previous line's characters again up to a control character: a blank
// is none, so they go on over it.
TEST(LineEditorRecall, GoesOverBlanks) {
  EXPECT_EQ(type_in({"a b\r", "\x06\r"}).lines, (std::vector<std::string>{"a b\r\n", "a b\r\n"}));
  EXPECT_EQ(type_in({"x y\r", "\x04\x04\x04\r"}).lines,
            (std::vector<std::string>{"x y\r\n", "x y\r\n"}));
  EXPECT_EQ(type_in({" 5\r", "\x04\r"}).lines, (std::vector<std::string>{" 5\r\n", " \r\n"}));
}

TEST(KeyDecoderLineEnds, AResetForgetsTheCarriageReturn) {
  key_decoder decoder(terminal_charset::utf8());
  EXPECT_EQ(decoder.feed('\r').size, 1u);
  decoder.reset();
  const key_batch b = decoder.feed('\n');
  ASSERT_EQ(b.size, 1u);
  EXPECT_EQ(b.keys[0], key::enter);
}

TEST(KeyDecoderCharacters, EveryUpperHalfCharacterComesBackAsItself) {
  struct set_case {
    const char* set;
    int at_least;  // characters of 0x80..0xFF that the set has
  };
  // UTF-8 and CP866 have all 128; the 8-bit Cyrillic sets have every letter (0x80..0xAF and
  // 0xE0..0xF1) and some of the rest.
  for (const set_case s : {set_case{"UTF-8", 128}, set_case{"CP866", 128}, set_case{"KOI8-R", 66},
                           set_case{"CP1251", 66}, set_case{"ISO-8859-5", 66}}) {
    const terminal_charset cs = terminal_charset::for_codeset(s.set);
    int found = 0;
    for (unsigned c = 0x80; c <= 0xFF; ++c) {
      const std::optional<std::string> form = iconv_form(s.set, static_cast<std::uint8_t>(c));
      if (!form) continue;
      ++found;
      // alone, and between an ASCII letter and the line end
      std::string inside = "a";
      inside += *form;
      inside += '\r';
      const char ch = static_cast<char>(c);
      const std::string expected_inside = {'a', ch, '\r'};
      EXPECT_EQ(shown(type_in({*form}, cs).keys), shown(std::string(1, ch)))
          << s.set << ": CP866 " << std::hex << c << " typed as " << shown(*form);
      EXPECT_EQ(shown(type_in({inside}, cs).keys), shown(expected_inside))
          << s.set << ": CP866 " << std::hex << c << " typed as " << shown(inside);
    }
    EXPECT_GE(found, s.at_least) << s.set;
  }
}

}  // namespace
