// The key decoder and the line editor driven together as the console drives them: the bytes of
// each read in, the lines handed over and the exact echo out. An empty read stands for a pause:
// the reader's timeout, when an Esc is waiting for the rest of a sequence that never comes.
#include "console_io/line_editor.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "console_io/cp866.hpp"
#include "console_io/encoding.hpp"

using namespace console_io;

namespace {

// What one run yields: a copy of each finished line, and one echo that runs on across all of them,
// so an erase or a CR LF can be checked at its exact place between lines.
struct typed {
  std::vector<std::string> lines;
  std::string echo;
};

// Each call builds a new decoder and editor, so nothing typed in one case can be recalled in the
// next. Within a call both live through all the reads, which the Ctrl-D and Ctrl-F cases rely on.
typed type_in(const std::vector<std::string>& reads,
              const terminal_charset& cs = terminal_charset::utf8(), bool data = false) {
  key_decoder keys(cs);
  line_editor editor;
  editor.set_data(data);
  typed out;
  editor.begin();
  // A true result means the key ended the line. The line is copied out before begin() starts the
  // next one, and this happens key by key, so one read may finish several lines.
  auto apply = [&](std::uint8_t k) {
    if (editor.apply(k, out.echo)) {
      out.lines.emplace_back(editor.line());
      editor.begin();
    }
  };
  for (const std::string& read : reads) {
    // An empty read counts only while an Esc is waiting; otherwise it has no bytes and passes
    // without effect. With "123\x1b", "", "4\r" the timeout releases the Esc key here, three
    // characters are erased, and the 4 starts afresh.
    if (read.empty() && keys.escape_waiting()) {
      for (std::uint8_t k : keys.timeout()) apply(k);
    }
    for (char c : read) {
      // The decoder gets single bytes and is not told where one non-empty read ends and the next
      // begins. The cast keeps bytes above 127 from arriving as negative values where char is
      // signed.
      for (std::uint8_t k : keys.feed(static_cast<std::uint8_t>(c))) apply(k);
    }
  }
  // Releases an Esc left at the very end, as in "34\x1b", whose two erases come from here. A line
  // without its Enter is not added to the lines; only its echo remains.
  for (std::uint8_t k : keys.timeout()) apply(k);  // the end of the input
  return out;
}

// Makes control and CP866 bytes readable in a failure message. The loop variable is unsigned so
// that 0xA4 prints as \xA4; a negative char would be widened to int and print eight hex digits.
std::string shown(std::string_view s) {
  std::string out;
  for (unsigned char c : s) {
    // CR, LF and BS are themselves below 32, so they are tested before the general hexadecimal
    // branch.
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\b') {
      out += "\\b";
    } else if (c < 32 || c >= 127) {
      char b[8];
      std::snprintf(b, sizeof b, "\\x%02X", c);
      out += b;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// There is no field for the character set or the data mode: these cases all run with the defaults
// of type_in, UTF-8 at a terminal.
struct editing_case {
  const char* name;
  std::vector<std::string> reads;  // the bytes of each read, as the terminal sends them
  std::vector<std::string> lines;  // CP866, CR LF included
  std::string echo;                // CP866
};

// Step back, overwrite with a blank, step back again: one of these per erased character. It is a
// std::string so that the literals beside it can be joined with +.
const std::string erase = "\b \b";

TEST(LineEditor, EachKeyGivesItsLineAndItsEcho) {
  // Exactly the terminal's limit. After a dropped y, Backspace removes the last x and not the y,
  // so z becomes character 126: 125 x's and a z.
  const std::string letters126(126, 'x');
  // A hex escape takes in every hex digit after it, so "\x7f" and "3\r" are separate literals;
  // joined, they would read as \x7f3. Recall goes by position in the line: after "abcd", two
  // Ctrl-D give a and b, X stands in for c, and the next Ctrl-D gives d. Erased characters stay
  // available, so "xyz" with two Backspaces and two Ctrl-D is "xyz" again.
  const std::vector<editing_case> cases = {
      {"printable keys and Enter", {"42\r"}, {"42\r\n"}, "42\r\n"},
      {"Enter alone", {"\r"}, {"\r\n"}, "\r\n"},
      {"LF is Enter, CR LF one Enter",
       {"1\n2\r\n3\r"},
       {"1\r\n", "2\r\n", "3\r\n"},
       "1\r\n2\r\n3\r\n"},
      {"Backspace as DEL (127)",
       {"12\x7f"
        "3\r"},
       {"13\r\n"},
       "12" + erase + "3\r\n"},
      {"Backspace as BS (8) and Ctrl-S (19)",
       {"123\b\x13"
        "4\r"},
       {"14\r\n"},
       "123" + erase + erase + "4\r\n"},
      {"Backspace on an empty line does nothing",
       {"\x7f\b\x13"
        "5\r"},
       {"5\r\n"},
       "5\r\n"},
      {"Esc alone erases the line",
       {"123\x1b", "", "4\r"},
       {"4\r\n"},
       "123" + erase + erase + erase + "4\r\n"},
      {"Esc on an empty line does nothing", {"\x1b", "", "\r"}, {"\r\n"}, "\r\n"},
      {"Ctrl-A erases the line",
       {"12\x01"
        "3\r"},
       {"3\r\n"},
       "12" + erase + erase + "3\r\n"},
      {"Alt-x (Esc and a key together) is one ignored key", {"12\x1bx3\r"}, {"123\r\n"}, "123\r\n"},
      {"Alt with a Cyrillic letter is ignored whole",
       {"1\x1bÐ´"
        "2\r"},
       {"12\r\n"},
       "12\r\n"},
      {"Alt with a letter split over reads",
       {"1\x1b", "Ð",
        "´"
        "2\r"},
       {"12\r\n"},
       "12\r\n"},
      {"an Alt letter cut short by an ASCII key: that key counts",
       {"1\x1bÐ"
        "2\r"},
       {"12\r\n"},
       "12\r\n"},
      {"Esc then a control key together: the Esc key, then that key",
       {"12\x1b\r"},
       {"\r\n"},
       "12" + erase + erase + "\r\n"},
      {"Esc Esc: the first is the Esc key",
       {"12\x1b\x1b", "", "3\r"},
       {"3\r\n"},
       "12" + erase + erase + "3\r\n"},
      {"cursor keys ignored",
       {"1\x1b[A\x1b[B\x1b[C\x1b[D"
        "2\r"},
       {"12\r\n"},
       "12\r\n"},
      {"F5 and Ctrl-Left ignored whole",
       {"1\x1b[15~\x1b[1;5D"
        "2\r"},
       {"12\r\n"},
       "12\r\n"},
      {"SS3 keys (F1, keypad) ignored",
       {"1\x1bOP\x1bOA"
        "2\r"},
       {"12\r\n"},
       "12\r\n"},
      {"Linux console F1 ignored",
       {"1\x1b[[A"
        "2\r"},
       {"12\r\n"},
       "12\r\n"},
      {"a sequence split over reads", {"1\x1b", "[A2\r"}, {"12\r\n"}, "12\r\n"},
      {"an Esc at the end of the input still erases",
       {"12\r", "34\x1b"},
       {"12\r\n"},
       "12\r\n34" + erase + erase},
      {"ignored controls: Ctrl-Z, Ctrl-C, Ctrl-\\, tab, Ctrl-B",
       {"1\x1a\x03\x1c\t\x02"
        "2\r"},
       {"12\r\n"},
       "12\r\n"},
      {"126 characters, then ignored until Enter",
       {letters126 + "yz\r"},
       {letters126 + "\r\n"},
       letters126 + "\r\n"},
      {"at 126 Backspace makes room again",
       {letters126 + "y\x7fz\r"},
       {letters126.substr(0, 125) + "z\r\n"},
       letters126 + erase + "z\r\n"},
      {"Cyrillic letter: one character, one erase",
       {"д\x7f"
        "ж5\r"},
       {"\xA6"
        "5\r\n"},
       "\xA4" + erase +
           "\xA6"
           "5\r\n"},
      {"character with no CP866 form ignored", {"1€2\r"}, {"12\r\n"}, "12\r\n"},
      {"Ctrl-D takes the previous line's characters one by one",
       {"abcd\r", "\x04\x04X\x04\r"},
       {"abcd\r\n", "abXd\r\n"},
       "abcd\r\nabXd\r\n"},
      {"Ctrl-F takes the rest of the previous line",
       {"hello\r", "j\x06\r"},
       {"hello\r\n", "jello\r\n"},
       "hello\r\njello\r\n"},
      {"Ctrl-F stops at the previous line's end",
       {"ab\r", "\x06\x06\x04\r"},
       {"ab\r\n", "ab\r\n"},
       "ab\r\nab\r\n"},
      {"Ctrl-D takes back an erased character",
       {"xyz\x7f\x7f\x04\x04\r"},
       {"xyz\r\n"},
       "xyz" + erase + erase + "yz\r\n"},
      {"Ctrl-D with nothing in the buffer",
       {"\x04\x06"
        "7\r"},
       {"7\r\n"},
       "7\r\n"},
      {"Esc then Ctrl-F retypes the erased line",
       {"78\x1b", "", "\x06\r"},
       {"78\r\n"},
       "78" + erase + erase + "78\r\n"},
  };
  for (const editing_case& c : cases) {
    typed t = type_in(c.reads);
    // Stops the whole test on a wrong count, since the loop below indexes both vectors up to the
    // expected size.
    ASSERT_EQ(t.lines.size(), c.lines.size()) << c.name;
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      EXPECT_EQ(shown(t.lines[i]), shown(c.lines[i])) << c.name << ", line " << i;
    }
    EXPECT_EQ(shown(t.echo), shown(c.echo)) << c.name;
  }
}

// Lines from a pipe or a file are data: a Tab stays in the line (where it separates as a blank
// does) and a line is taken whole. Every other key acts as at a terminal, and at a terminal a
// Tab is ignored and a line holds 126 characters.
TEST(LineEditor, DataLinesKeepTheirTabsAndTheirLength) {
  // The input is a single string because these cases need no pause; it is passed on as one read.
  struct data_case {
    const char* name;
    std::string bytes;
    bool data;
    std::vector<std::string> lines;
    std::string echo;
  };
  // Far above 126, so that any limit left on in data mode would show. At a terminal the surplus is
  // neither kept nor echoed, yet the LF still ends the line.
  const std::string long_line(5000, '7');
  const std::vector<data_case> cases = {
      {"a Tab in data", "2\t8\r", true, {"2\t8\r\n"}, "2\t8\r\n"},
      {"a Tab at a terminal", "2\t8\r", false, {"28\r\n"}, "28\r\n"},
      {"a long line in data", long_line + "\n", true, {long_line + "\r\n"}, long_line + "\r\n"},
      {"a long line at a terminal",
       long_line + "\n",
       false,
       {long_line.substr(0, 126) + "\r\n"},
       long_line.substr(0, 126) + "\r\n"},
      {"erasing in a long data line",
       std::string(200, 'a') + "\x7f\n",
       true,
       {std::string(199, 'a') + "\r\n"},
       std::string(200, 'a') + erase + "\r\n"},
      {"recall of a long data line",
       std::string(300, 'b') + "\n\x06\n",
       true,
       {std::string(300, 'b') + "\r\n", std::string(300, 'b') + "\r\n"},
       std::string(300, 'b') + "\r\n" + std::string(300, 'b') + "\r\n"},
  };
  for (const data_case& c : cases) {
    SCOPED_TRACE(c.name);
    typed got = type_in({c.bytes}, terminal_charset::utf8(), c.data);
    // Whole vectors are compared, so a wrong count fails here without any indexing.
    EXPECT_EQ(got.lines, c.lines);
    EXPECT_EQ(shown(got.echo), shown(c.echo));
  }
}

TEST(LineEditor, AnArrowKeyNeverErasesOrInserts) {
  for (std::string_view arrow : {"\x1b[A", "\x1b[B", "\x1b[C", "\x1b[D", "\x1bOA", "\x1b[1;2A"}) {
    // whole in one read, and split after its Esc with the rest in the next read
    for (bool split : {false, true}) {
      // Two letters come first so that both mistakes would show: an Esc taken as a key would erase
      // them, and a leaked tail would add "[A" or the like.
      std::vector<std::string> reads = {"ab"};
      if (split) {
        // The first piece is the Esc alone. No empty read follows it, so the decoder goes on
        // waiting and joins it to the rest.
        reads.emplace_back(arrow.substr(0, 1));
        reads.emplace_back(arrow.substr(1));
      } else {
        reads.emplace_back(arrow);
      }
      reads.push_back("\r");
      typed t = type_in(reads);
      ASSERT_EQ(t.lines.size(), 1u);
      EXPECT_EQ(t.lines[0], "ab\r\n") << shown(arrow) << (split ? " split" : "");
      EXPECT_EQ(t.echo, "ab\r\n") << shown(arrow);
    }
  }
}

TEST(LineEditor, AnEscTimedOutIsTheEscKeyEvenWhenASequenceWouldHaveFollowed) {
  // The pause settles the Esc as a key and erases "ab". The decoder then holds nothing, so "[" and
  // "A" arrive as ordinary printable characters.
  typed t = type_in({"ab\x1b", "", "[A\r"});
  ASSERT_EQ(t.lines.size(), 1u);
  EXPECT_EQ(t.lines[0], "[A\r\n");
  EXPECT_EQ(t.echo, "ab" + erase + erase + "[A\r\n");
}

TEST(LineEditor, KeysOfAnEightBitTerminal) {
  terminal_charset koi8 = terminal_charset::for_codeset("KOI8-R");
  // One byte is one letter here: 0x7F removes the а (0xC1), leaving 0xC4 and 0xF1. The line is
  // expected in CP866, not in the terminal's own bytes.
  typed t = type_in({"\xC4\xC1\x7f\xF1\r"}, koi8);  // д а Backspace Я
  ASSERT_EQ(t.lines.size(), 1u);
  EXPECT_EQ(t.lines[0], std::string("дЯ"_cp866) + "\r\n");
}

TEST(LineEditor, ThreePastedLinesInOneRead) {
  // The editor must be ready again after each CR inside the same read, or the 2 and the 3 would be
  // lost or joined to an earlier line.
  typed t = type_in({"1\r2\r3\r"});
  EXPECT_EQ(t.lines, (std::vector<std::string>{"1\r\n", "2\r\n", "3\r\n"}));
}

TEST(LineEditor, FinishEndsAnUnendedLastLine) {
  line_editor editor;
  std::string echo;
  editor.begin();
  editor.apply('4', echo);
  editor.apply('2', echo);
  // type_in has no call to finish(), so the editor is driven directly here. With no Enter typed,
  // finish() itself must add the CR LF to both the line and the echo.
  editor.finish(echo);
  EXPECT_EQ(editor.line(), "42\r\n");
  EXPECT_EQ(echo, "42\r\n");
}

}  // namespace
