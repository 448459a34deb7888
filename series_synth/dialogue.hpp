// The prompt lines and the one-value-per-line reads of the two synthesis dialogues.
#pragma once

#include <string_view>

#include "console_io/console.hpp"
#include "console_io/real48.hpp"

namespace dialogue {

// A prompt line, checked.
inline void prompt(std::string_view text) {
  console_io::write_str(text);
  console_io::write_line();
  console_io::io_check();
}

// A prompt line with the number of the harmonic asked for behind its text.
inline void prompt(std::string_view text, int number) {
  console_io::write_str(text);
  console_io::write_int(number);
  console_io::write_line();
  console_io::io_check();
}

// One real on a line of its own; whatever follows it on the line is discarded.
inline console_io::real48 read_value() {
  console_io::real48 value = console_io::read_real();
  console_io::read_line_end();
  console_io::io_check();
  return value;
}

}  // namespace dialogue
