// Our messages on Windows, where the C library has no gettext: the Russian catalogue is built
// into the program from po/ (cmake/messages.cmake), in CP866 already, and read here as gettext
// reads a catalogue file. The language is that of LANG and its peers when the user has set them
// (as under a POSIX shell), else that of the Windows user interface.
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "console_io/messages.hpp"

namespace console_io {
namespace detail {

extern const unsigned char russian_catalogue[];
extern const std::size_t russian_catalogue_size;

namespace {

// A catalogue file: a magic number, a revision, the number of texts N, then the places of two
// tables of N (length, offset) pairs, the keys sorted by their bytes and their translations.
class catalogue {
 public:
  catalogue(const unsigned char* bytes, std::size_t size) noexcept : bytes_(bytes), size_(size) {}

  // The translation of `key`, or nullptr.
  const char* find(const char* key) const noexcept {
    if (size_ < 20 || word(0) != 0x950412DEu) return nullptr;
    std::uint32_t count = word(8), keys = word(12), texts = word(16);
    std::string_view wanted = key;
    std::uint32_t low = 0, high = count;
    while (low < high) {
      std::uint32_t middle = low + (high - low) / 2;
      std::string_view here = text(keys + 8 * middle);
      int order = here.compare(wanted);
      if (order == 0) return text(texts + 8 * middle).data();
      if (order < 0) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    return nullptr;
  }

 private:
  std::uint32_t word(std::size_t at) const noexcept {
    if (at + 4 > size_) return 0;
    return std::uint32_t{bytes_[at]} | std::uint32_t{bytes_[at + 1]} << 8 |
           std::uint32_t{bytes_[at + 2]} << 16 | std::uint32_t{bytes_[at + 3]} << 24;
  }
  // The text whose (length, offset) pair is at `at`; each is followed by a NUL.
  std::string_view text(std::size_t at) const noexcept {
    std::uint32_t length = word(at), offset = word(at + 4);
    if (std::size_t{offset} + length >= size_) return {};
    return {reinterpret_cast<const char*>(bytes_ + offset), length};
  }

  const unsigned char* bytes_;
  std::size_t size_;
};

bool set(const char* value) {
  return value != nullptr && *value != '\0';
}

}  // namespace
}  // namespace detail

message_language user_language() noexcept {
  static const message_language language = [] {
    const char* names[] = {std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"),
                           std::getenv("LANGUAGE")};
    if (detail::set(names[0]) || detail::set(names[1]) || detail::set(names[2])) {
      return language_of(names[0], names[1], names[2], names[3]);
    }
    return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_RUSSIAN ? message_language::russian
                                                                     : message_language::english;
  }();
  return language;
}

const char* tr(const char* english) noexcept {
  if (user_language() != message_language::russian) return english;
  static const detail::catalogue russian(detail::russian_catalogue, detail::russian_catalogue_size);
  const char* found = russian.find(english);
  return found != nullptr && *found != '\0' ? found : english;
}

std::string error_text(int error) {
  return std::strerror(error);
}

}  // namespace console_io
