// Keys of the Windows console: input records, as the Windows console and wine's send them, to
// the bytes of the console's key decoder, and through the decoder and the line editor.
#include "console_keys.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "console_io/cp866.hpp"
#include "console_io/line_editor.hpp"

using namespace console_io;
using console_io::detail::key_of;

namespace {

KEY_EVENT_RECORD key(WORD vk, wchar_t ch, DWORD state = 0, WORD repeat = 1, BOOL down = TRUE) {
  KEY_EVENT_RECORD k{};
  k.bKeyDown = down;
  k.wRepeatCount = repeat;
  k.wVirtualKeyCode = vk;
  k.uChar.UnicodeChar = ch;
  k.dwControlKeyState = state;
  return k;
}

TEST(ConsoleKeys, RecordsGiveTheDecodersBytes) {
  struct row {
    const char* name;
    KEY_EVENT_RECORD record;
    std::string_view bytes;
  };
  const row rows[] = {
      {"a letter", key('A', L'a'), "a"},
      {"a capital with Shift", key('A', L'A', SHIFT_PRESSED), "A"},
      {"a Cyrillic letter", key(0, L'\x0434'), "\xA4"},
      {"Ё", key(0, L'\x0401'), "\xF0"},
      {"a box drawing character", key(0, L'\x2500'), "\xC4"},
      {"the euro sign: no CP866 form", key(0, L'\x20AC'), ""},
      {"half of a surrogate pair", key(0, L'\xD83D'), ""},
      {"a key let go", key('A', L'a', 0, 1, FALSE), ""},
      {"Esc on Windows", key(VK_ESCAPE, 27), std::string_view("\x1b\0", 2)},
      {"Esc under wine", key(VK_ESCAPE, 0), std::string_view("\x1b\0", 2)},
      {"Backspace", key(VK_BACK, 8), "\b"},
      {"Ctrl-Backspace", key(VK_BACK, 127, LEFT_CTRL_PRESSED), "\b"},
      {"Enter", key(VK_RETURN, 13), "\r"},
      {"Ctrl-Enter", key(VK_RETURN, 10, RIGHT_CTRL_PRESSED), "\r"},
      {"Ctrl-A", key('A', 1, LEFT_CTRL_PRESSED), "\x01"},
      {"Ctrl-D", key('D', 4, LEFT_CTRL_PRESSED), "\x04"},
      {"Ctrl-F", key('F', 6, LEFT_CTRL_PRESSED), "\x06"},
      {"Ctrl-S", key('S', 19, RIGHT_CTRL_PRESSED), "\x13"},
      {"Ctrl-Z, a key like the others", key('Z', 26, LEFT_CTRL_PRESSED), "\x1a"},
      {"F5", key(VK_F5, 0), ""},
      {"cursor up", key(VK_UP, 0, ENHANCED_KEY), ""},
      {"Home under wine", key(0, 0), ""},
      {"Shift alone", key(VK_SHIFT, 0, SHIFT_PRESSED), ""},
      {"Alt alone", key(VK_MENU, 0, LEFT_ALT_PRESSED), ""},
      {"Alt-x", key('X', L'x', LEFT_ALT_PRESSED), ""},
      {"AltGr-q of a German keyboard", key('Q', L'@', RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED), "@"},
      {"a key held down", key('7', L'7', 0, 3), "777"},
      {"a repeat count of 0", key('7', L'7', 0, 0), "7"},
  };
  for (const row& r : rows) {
    detail::console_key k = key_of(r.record);
    EXPECT_EQ(k.bytes, r.bytes) << r.name;
    EXPECT_FALSE(k.interrupt) << r.name;
  }
}

TEST(ConsoleKeys, CtrlCAsAKeyIsTheInterrupt) {
  detail::console_key k = key_of(key('C', 3, LEFT_CTRL_PRESSED));
  EXPECT_TRUE(k.interrupt);
  EXPECT_EQ(k.bytes, "");
}

// The keys through the decoder and the editor as the console drives them: an Esc takes effect
// at once, with no wait for a sequence, and the keys behind it are keys again.
TEST(ConsoleKeys, EditingKeysEditTheLineAndEscNeedsNoWait) {
  terminal_charset cs = terminal_charset::cp866();
  key_decoder decoder(cs);
  line_editor editor;
  std::string echo;
  std::string lines;
  editor.begin();
  auto type = [&](const KEY_EVENT_RECORD& record) {
    for (char c : key_of(record).bytes) {
      for (std::uint8_t k : decoder.feed(static_cast<std::uint8_t>(c))) {
        if (editor.apply(k, echo)) {
          lines += editor.line();
          editor.begin();
        }
      }
    }
  };
  for (wchar_t c : std::wstring_view(L"xyz")) type(key(0, c));
  type(key(VK_ESCAPE, 27));
  EXPECT_FALSE(decoder.escape_waiting());
  EXPECT_EQ(editor.length(), 0u);
  type(key('O', L'O'));  // after Esc, not the start of a sequence
  type(key(0, L'\x0434'));
  type(key(VK_BACK, 8));
  type(key(0, L'\x0439'));
  type(key(VK_RETURN, 13));
  EXPECT_EQ(lines, std::string("O"_cp866) + std::string("й"_cp866) + "\r\n");
  EXPECT_EQ(echo, "xyz\b \b\b \b\b \bO" + std::string("д"_cp866) + "\b \b" +
                      std::string("й"_cp866) + "\r\n");
}

}  // namespace
