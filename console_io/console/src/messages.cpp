#include "console_io/messages.hpp"

namespace console_io {

std::string quoted(std::string_view word) {
  std::string out = "'";
  for (char c : word) {
    auto byte = static_cast<unsigned char>(c);
    out += byte < 32 || byte == 127 ? '?' : c;
  }
  return out + "'";
}

}  // namespace console_io
