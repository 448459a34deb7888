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
//    input is the Esc key; an Esc followed by any other byte is the Esc key, then that byte;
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

 private:
  enum class state { ground, escape, csi, csi_linux, ss3 };
  void ground(std::uint8_t byte, key_batch& out) noexcept;

  input_decoder text_;
  state state_ = state::ground;
  bool after_cr_ = false;
};

// The line being typed. It lives in the 128-character input line, which still holds the previous
// line behind the cursor: Ctrl-D and Ctrl-F take those characters again (and those of this line
// that were typed there and erased), since erasing and a new line only move the end back.
class line_editor {
 public:
  static constexpr std::size_t capacity = 128;
  static constexpr std::size_t max_typed = capacity - 2;  // room for CR LF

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
  const std::array<std::uint8_t, capacity>& buffer() const noexcept { return buffer_; }
  std::array<std::uint8_t, capacity>& buffer() noexcept { return buffer_; }

 private:
  void append(std::uint8_t ch, std::string& echo);
  void erase_one(std::string& echo);
  bool recall_one(std::string& echo);

  std::array<std::uint8_t, capacity> buffer_{};
  std::size_t length_ = 0;
};

}  // namespace console_io
