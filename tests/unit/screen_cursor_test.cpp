// The cursor arithmetic of the echo: where a step back goes, on a screen that wraps at the right
// margin the VT100's way and never goes back across a wrap. The bytes are run through a small
// model of such a screen, so each case is checked for what the screen shows, not for the bytes
// alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "console_io/line_editor.hpp"
#include "random_seed.hpp"

using namespace console_io;

namespace {

// A screen of `width` columns and unbounded height: a character in the last column leaves the
// cursor there with the wrap pending; a backspace there goes to the column before the last (as
// xterm's does), and at the left margin stays; CR, LF (with the carriage return of output
// processing), cursor up and cursor forward (ESC [ n A, ESC [ n C).
class vt100_screen {
 public:
  explicit vt100_screen(int width) : width_(width) {}

  void feed(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      char c = bytes[i];
      if (c == '\x1b') {
        ASSERT_LT(i + 2, bytes.size());
        ASSERT_EQ(bytes[i + 1], '[');
        std::size_t end = i + 2;
        while (bytes[end] >= '0' && bytes[end] <= '9') ++end;
        int n = end == i + 2 ? 1 : std::atoi(bytes.substr(i + 2, end - i - 2).c_str());
        pending_ = false;
        if (bytes[end] == 'A') {
          row_ = std::max(row_ - n, 0);
        } else {
          ASSERT_EQ(bytes[end], 'C');
          col_ = std::min(col_ + n, width_ - 1);
        }
        i = end;
      } else if (c == '\b') {
        pending_ = false;
        col_ = std::max(col_ - 1, 0);
      } else if (c == '\r') {
        col_ = 0;
        pending_ = false;
      } else if (c == '\n') {
        ++row_;
        col_ = 0;
        pending_ = false;
      } else {
        if (pending_) {
          ++row_;
          col_ = 0;
          pending_ = false;
        }
        cell(row_, col_) = c;
        if (col_ == width_ - 1) {
          pending_ = true;
        } else {
          ++col_;
        }
      }
    }
  }

  char& cell(int row, int col) {
    if (rows_.size() <= static_cast<std::size_t>(row)) {
      rows_.resize(row + 1, std::string(width_, ' '));
    }
    return rows_[row][col];
  }
  int row() const { return row_; }
  int col() const { return col_; }
  bool pending() const { return pending_; }

 private:
  int width_;
  std::vector<std::string> rows_;
  int row_ = 0;
  int col_ = 0;
  bool pending_ = false;
};

// The console's erase of one character: "\b \b", each backspace through the cursor.
void erase_one(screen_cursor& cursor, std::string& out) {
  cursor.step_back(out);
  cursor.advance(' ');
  out += ' ';
  cursor.step_back(out);
}

void type(screen_cursor& cursor, std::string& out, char c) {
  cursor.advance(static_cast<std::uint8_t>(c));
  out += c;
}

}  // namespace

// The three ways back, byte for byte: inside a row, from a pending wrap, from the left margin.
TEST(ScreenCursor, StepsBackWithinARowFromAPendingWrapAndAcrossAWrap) {
  struct row {
    int width;
    std::size_t written;
    std::string back;
  };
  const std::vector<row> rows = {
      {80, 5, "\b"},                           // inside the first row
      {80, 80, "\r\x1b[79C"},                  // the wrap behind the 80th character is pending
      {20, 20, "\r\x1b[19C"}, {20, 41, "\b"},  // the second character of the third row
      {0, 100, "\b"},                          // no terminal: the plain backspace
  };
  for (const row& r : rows) {
    screen_cursor cursor;
    cursor.set_width(r.width);
    for (std::size_t i = 0; i < r.written; ++i) cursor.advance('x');
    std::string out;
    cursor.step_back(out);
    EXPECT_EQ(out, r.back) << r.width << " columns, " << r.written << " written";
    EXPECT_EQ(cursor.position(), r.written - 1);
  }
  // At the left margin after a step back: up one row, to its last column.
  screen_cursor cursor;
  cursor.set_width(20);
  for (int i = 0; i < 21; ++i) cursor.advance('x');
  std::string out;
  cursor.step_back(out);  // onto the character at the start of the second row
  out.clear();
  cursor.step_back(out);
  EXPECT_EQ(out, "\x1b[A\x1b[19C");
  EXPECT_EQ(cursor.position(), 19u);
}

TEST(ScreenCursor, ALineEndOrCarriageReturnStartsTheLineAgainAndNothingStepsBackBeforeIt) {
  screen_cursor cursor;
  cursor.set_width(80);
  for (char c : std::string("abc\r\n")) cursor.advance(static_cast<std::uint8_t>(c));
  std::string out;
  cursor.step_back(out);
  EXPECT_EQ(out, "");
  EXPECT_EQ(cursor.position(), 0u);
  cursor.advance('a');
  cursor.advance('\r');
  EXPECT_EQ(cursor.position(), 0u);
}

TEST(ScreenCursor, AResizeTakesTheLineAsWrittenAtTheNewWidth) {
  screen_cursor cursor;
  cursor.set_width(80);
  for (int i = 0; i < 40; ++i) cursor.advance('x');
  EXPECT_FALSE(cursor.wrap_pending());
  cursor.set_width(20);
  EXPECT_TRUE(cursor.wrap_pending());
  std::string out;
  cursor.step_back(out);
  EXPECT_EQ(out, "\r\x1b[19C");
  cursor.set_width(1);  // too narrow to step within a row: the plain backspace
  out.clear();
  cursor.step_back(out);
  EXPECT_EQ(out, "\b");
}

// Typing and erasing at random behind a prompt of random length: after every key the screen
// model shows the prompt and the line as it is, erased cells blank, and the cursor where the
// next character goes.
TEST(ScreenCursor, TheScreenShowsTheLineAfterEveryKeyAtEveryWidth) {
  std::mt19937_64 random =
      testing_support::generator("ScreenCursor.TheScreenShowsTheLineAfterEveryKeyAtEveryWidth");
  for (int width : {2, 3, 7, 20, 80}) {
    for (int run = 0; run < 40; ++run) {
      SCOPED_TRACE(testing_support::seed_text() + ", width " + std::to_string(width) + ", run " +
                   std::to_string(run));
      vt100_screen screen(width);
      screen_cursor cursor;
      cursor.set_width(width);
      std::string expected(std::uniform_int_distribution<int>(0, 2 * width)(random), 'p');
      std::string out;
      for (char c : expected) type(cursor, out, c);
      const std::size_t prompt = expected.size();
      std::size_t length = prompt;  // the prompt and the typed characters still there
      for (int key = 0; key < 200; ++key) {
        if (std::uniform_int_distribution<int>(0, 2)(random) == 0 && length > prompt) {
          erase_one(cursor, out);
          expected[--length] = ' ';
        } else {
          char c = static_cast<char>('a' + key % 26);
          type(cursor, out, c);
          if (length == expected.size()) expected += ' ';
          expected[length++] = c;
        }
        screen.feed(out);
        out.clear();
        for (std::size_t i = 0; i < expected.size(); ++i) {
          int r = static_cast<int>(i) / width;
          int col = static_cast<int>(i) % width;
          ASSERT_EQ(screen.cell(r, col), expected[i]) << "cell " << i << " after key " << key;
        }
        // The cursor: on the last character with the wrap pending, or where the next goes.
        ASSERT_EQ(cursor.position(), length);
        if (screen.pending()) {
          ASSERT_EQ(screen.row() * width + screen.col() + 1, static_cast<int>(length));
        } else {
          ASSERT_EQ(screen.row() * width + screen.col(), static_cast<int>(length));
        }
      }
    }
  }
}
