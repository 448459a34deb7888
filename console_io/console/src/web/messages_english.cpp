// The page's program has no command line and no files: its few messages of ours stay English;
// the page's own words follow the browser's language (web/texts.js).
#include <cstring>

#include "console_io/messages.hpp"

namespace console_io {

message_language user_language() noexcept {
  return message_language::english;
}

const char* tr(const char* english) noexcept {
  return english;
}

std::string error_text(int error) {
  return std::strerror(error);
}

}  // namespace console_io
