#include "console_io/line_editor.hpp"

namespace console_io {

void key_decoder::reset() noexcept {
  text_.reset();
  state_ = state::ground;
  after_cr_ = false;
}

void key_decoder::ground(std::uint8_t byte, key_batch& out) noexcept {
  bool cr = false;
  if (byte >= 0x80) {
    if (std::optional<std::uint8_t> ch = text_.feed(byte)) out.push(*ch);
  } else {
    text_.reset();  // an ASCII byte inside a multi-byte character makes it invalid
    if (byte == 27) {
      state_ = state::escape;
    } else if (byte == 127) {
      out.push(key::backspace);
    } else if (byte == '\r') {
      out.push(key::enter);
      cr = true;
    } else if (byte == '\n') {
      if (!after_cr_) out.push(key::enter);
    } else {
      out.push(byte);
    }
  }
  after_cr_ = cr;
}

key_batch key_decoder::feed(std::uint8_t byte) noexcept {
  key_batch out;
  switch (state_) {
    case state::ground:
      ground(byte, out);
      break;
    case state::escape:
      if (byte == '[') {
        state_ = state::csi;
      } else if (byte == 'O') {
        state_ = state::ss3;
      } else if (byte >= 0x20 && byte <= 0x7E) {
        state_ = state::ground;  // Alt with an ASCII key
      } else if (byte >= 0x80) {
        state_ = state::meta_char;  // Alt with a letter of the terminal's set: take it whole
        feed_meta(byte);
      } else {
        out.push(key::escape);
        state_ = state::ground;
        after_cr_ = false;
        ground(byte, out);
      }
      break;
    case state::meta_char:
      if (byte >= 0x80) {
        feed_meta(byte);
      } else {  // the character was cut short: dropped, and this byte counts
        text_.reset();
        state_ = state::ground;
        ground(byte, out);
      }
      break;
    case state::csi:
      if (byte == '[') {
        state_ = state::csi_linux;
      } else if (byte >= 0x20 && byte <= 0x3F) {
        // parameter and intermediate bytes: the sequence goes on
      } else if (byte >= 0x40 && byte <= 0x7E) {
        state_ = state::ground;
      } else {  // not a sequence after all: what came so far is dropped, this byte counts
        state_ = state::ground;
        ground(byte, out);
      }
      break;
    case state::csi_linux:
    case state::ss3:
      state_ = state::ground;
      if (byte < 0x20 || byte > 0x7E) ground(byte, out);
      break;
  }
  return out;
}

void key_decoder::feed_meta(std::uint8_t byte) noexcept {
  // The character ends when the decoder gives it or drops what it holds.
  if (text_.feed(byte) || !text_.incomplete()) state_ = state::ground;
}

key_batch key_decoder::timeout() noexcept {
  key_batch out;
  if (state_ == state::escape) out.push(key::escape);
  state_ = state::ground;
  text_.reset();
  after_cr_ = false;
  return out;
}

void line_editor::append(std::uint8_t ch, std::string& echo) {
  buffer_[length_++] = ch;
  echo += static_cast<char>(ch);
}

void line_editor::erase_one(std::string& echo) {
  if (length_ == 0) return;
  --length_;
  echo += "\b \b";
}

bool line_editor::room_for(std::size_t count) {
  if (length_ + count <= max_typed) return true;
  if (!data_) return false;
  // Kept two characters longer than the line, for its CR LF.
  if (buffer_.size() < length_ + count + 2) buffer_.resize(2 * (length_ + count + 2), 0);
  return true;
}

bool line_editor::recall_one(std::string& echo) {
  if (length_ >= buffer_.size() || buffer_[length_] < 32 || !room_for(1)) return false;
  append(buffer_[length_], echo);
  return true;
}

bool line_editor::apply(std::uint8_t k, std::string& echo) {
  switch (k) {
    case key::enter:
      finish(echo);
      return true;
    case key::backspace:
    case key::backspace_s:
      erase_one(echo);
      break;
    case key::escape:
    case key::erase_all_a:
      while (length_ != 0) erase_one(echo);
      break;
    case key::recall_one:
      recall_one(echo);
      break;
    case key::recall_all:
      while (recall_one(echo)) {
      }
      break;
    case '\t':
      if (data_ && room_for(1)) append(k, echo);
      break;
    default:
      if (k >= 32 && room_for(1)) append(k, echo);
      break;
  }
  return false;
}

void line_editor::finish(std::string& echo) {
  room_for(2);  // the 126 of a terminal's line leave room for it already
  buffer_[length_++] = '\r';
  buffer_[length_++] = '\n';
  echo += "\r\n";
}

void screen_cursor::set_width(int columns) noexcept {
  width_ = columns > 1 ? columns : 0;  // one column leaves no room to step within a row
  // After a resize the terminal is taken to hold the line as written at the new width.
  pending_ = width_ != 0 && position_ != 0 && position_ % static_cast<std::size_t>(width_) == 0;
}

void screen_cursor::advance(std::uint8_t ch) noexcept {
  if (ch == '\r' || ch == '\n') {
    position_ = 0;
    pending_ = false;
  } else if (ch >= 32) {
    ++position_;
    pending_ = width_ != 0 && position_ % static_cast<std::size_t>(width_) == 0;
  }
}

void screen_cursor::step_back(std::string& out) {
  if (position_ == 0) return;
  auto to_last_column = [&] { out += "\x1b[" + std::to_string(width_ - 1) + "C"; };
  if (width_ == 0 || (!pending_ && position_ % static_cast<std::size_t>(width_) != 0)) {
    out += '\b';
  } else if (pending_) {
    out += '\r';
    to_last_column();
  } else {
    out += "\x1b[A";
    to_last_column();
  }
  --position_;
  pending_ = false;
}

}  // namespace console_io
