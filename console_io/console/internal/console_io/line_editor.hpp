// Collecting a typed line, as two pure state machines: the key decoder turns the bytes that the
// terminal (or a pipe) sends into the console's keys, and the line editor applies the keys to the
// input line and says what to echo. Neither does any I/O, so both are driven byte by byte in the
// tests exactly as the console drives them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console_io/encoding.hpp"

namespace console_io {

// The editing keys, by their codes. Every other code below 32 is ignored.
namespace key {
inline constexpr std::uint8_t recall_one = 4;   // Ctrl-D
inline constexpr std::uint8_t recall_all = 6;   // Ctrl-F
inline constexpr std::uint8_t erase_all_a = 1;  // Ctrl-A
inline constexpr std::uint8_t backspace = 8;
inline constexpr std::uint8_t enter = 13;
inline constexpr std::uint8_t backspace_s = 19;  // Ctrl-S
inline constexpr std::uint8_t escape = 27;
}  // namespace key

// Up to two keys come out of one byte (a lone Esc cut short by the byte behind it, and that byte).
struct key_batch {
  std::array<std::uint8_t, 2> keys{};
  std::size_t size = 0;
  void push(std::uint8_t k) noexcept { keys[size++] = k; }
  const std::uint8_t* begin() const noexcept { return keys.data(); }
  const std::uint8_t* end() const noexcept { return keys.data() + size; }
};

// Bytes to keys:
//  - CR, LF and CR LF are each one Enter, so typed lines (CR), Ctrl-J and text files (LF, CR LF)
//    all end a line once;
//  - DEL (127), which the Backspace key sends on today's terminals, is Backspace;
//  - a function or cursor key arrives as ESC [ parameters final (final byte 0x40..0x7E; the
//    Linux console's F1..F5 are ESC [ [ letter) or ESC O letter, and is swallowed whole;
//  - an Esc with nothing behind it within a moment (the reader's timeout) or at the end of the
//    input is the Esc key;
//  - an Esc followed at once by a character (ASCII 0x20..0x7E or a whole character of the
//    terminal's set) is one key, which is ignored: terminals send Alt and Meta combinations so;
//  - an Esc followed by a control byte is the Esc key, then that byte's key;
//  - bytes of 0x80..0xFF are decoded from the terminal's set into CP866; a character without a
//    CP866 form is dropped.
class key_decoder {
 public:
  explicit key_decoder(const terminal_charset& charset) noexcept : text_(charset) {}

  key_batch feed(std::uint8_t byte) noexcept;
  // An Esc is waiting to learn whether a sequence follows: the reader should wait only briefly.
  bool escape_waiting() const noexcept { return state_ == state::escape; }
  // Nothing followed in time, or the input ended: a waiting Esc is the Esc key; a sequence cut
  // short and an incomplete character are dropped.
  key_batch timeout() noexcept;
  void reset() noexcept;
  // A CR that ended the previous line no longer pairs with an LF that follows: the LF is an
  // Enter of its own.
  void forget_cr() noexcept { after_cr_ = false; }

 private:
  enum class state { ground, escape, csi, csi_linux, ss3, meta_char };
  void ground(std::uint8_t byte, key_batch& out) noexcept;
  void feed_meta(std::uint8_t byte) noexcept;

  input_decoder text_;
  state state_ = state::ground;
  bool after_cr_ = false;
};

// The line being typed. It lives in the 128-character input line, which still holds the previous
// line behind the cursor: Ctrl-D and Ctrl-F take those characters again (and those of this line
// that were typed there and erased), since erasing and a new line only move the end back.
//
// Lines that come from no terminal (a pipe, a file) are data, not typing: there a Tab is kept
// (it separates the numbers of the line as a blank does) and a line is taken whole, however
// long, the input line growing to hold it.
class line_editor {
 public:
  static constexpr std::size_t capacity = 128;
  static constexpr std::size_t max_typed = capacity - 2;  // room for CR LF

  // Lines from a terminal (false, at first) or data from elsewhere (true).
  void set_data(bool data) noexcept { data_ = data; }
  bool data() const noexcept { return data_; }

  // A new line at the front of the buffer; what the buffer holds stays for recall.
  void begin() noexcept { length_ = 0; }
  // Applies one key, appending its echo (CP866, with "\b \b" erasing a character) to `echo`.
  // True when the key was Enter: the line, CR LF included, is complete.
  bool apply(std::uint8_t k, std::string& echo);
  // Ends the line as Enter would (the last line of a piped input may lack its line end).
  void finish(std::string& echo);

  // The characters of the line so far; after Enter, with its CR LF.
  std::string_view line() const noexcept {
    return {reinterpret_cast<const char*>(buffer_.data()), length_};
  }
  std::size_t length() const noexcept { return length_; }
  // The characters typed so far, without the line end of a finished line.
  std::string_view typed() const noexcept {
    std::string_view l = line();
    return l.ends_with("\r\n") ? l.substr(0, l.size() - 2) : l;
  }

 private:
  void append(std::uint8_t ch, std::string& echo);
  void erase_one(std::string& echo);
  bool recall_one(std::string& echo);
  // Room for `count` more characters: always in data, else within the input line's 126.
  bool room_for(std::size_t count);

  std::vector<std::uint8_t> buffer_ = std::vector<std::uint8_t>(capacity);
  std::size_t length_ = 0;
  bool data_ = false;
};

// Where the cursor stands in the output line being written (from its last line end), so that the
// console can step it back onto the character before it on every terminal.
//
// Terminals wrap at the right margin as the VT100 does: a character written in the last column
// leaves the cursor on that column with the wrap pending, and the next character goes to the
// start of the row below. A backspace neither goes back across a wrap (xterm, the VT100) nor
// does the same thing everywhere while the wrap is pending (some terminals step to the column
// before the last). So a step back is a backspace only inside a row, a carriage return and a
// move to the last column while the wrap is pending, and a move up to the last column of the
// row above at the left margin. Every CP866 character takes one column.
class screen_cursor {
 public:
  // The width of the screen in columns; 0 when the output is no terminal, where the console
  // writes only plain text and a step back stays a backspace.
  void set_width(int columns) noexcept;
  int width() const noexcept { return width_; }
  // Follows one CP866 character as written: a carriage return and a line end start the line
  // again (output processing returns the carriage with every line end).
  void advance(std::uint8_t ch) noexcept;
  // Appends the bytes that step the cursor back onto the character before it and follows the
  // move. Nothing at the start of the line.
  void step_back(std::string& out);

  // Columns written since the line's start, and whether the wrap behind the last is pending.
  std::size_t position() const noexcept { return position_; }
  bool wrap_pending() const noexcept { return pending_; }

 private:
  int width_ = 0;
  std::size_t position_ = 0;
  bool pending_ = false;
};

}  // namespace console_io
