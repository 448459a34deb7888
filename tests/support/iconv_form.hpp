// What glibc iconv writes for one CP866 character: the independent model of the character sets
// the console converts to.
#pragma once

#include <iconv.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace testing_support {

// Whether iconv can convert from CP866 to `set` at all.
inline bool iconv_knows(const char* set) {
  iconv_t cd = iconv_open(set, "CP866");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  iconv_close(cd);
  return true;
}

// The bytes iconv writes for one CP866 character in `set`; nothing when the set lacks it.
inline std::optional<std::string> iconv_form(const char* set, std::uint8_t ch) {
  iconv_t cd = iconv_open(set, "CP866");
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  char in = static_cast<char>(ch);
  char* in_ptr = &in;
  std::size_t in_left = 1;
  char out[16];
  char* out_ptr = out;
  std::size_t out_left = sizeof out;
  const std::size_t r = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
  iconv_close(cd);
  if (r == static_cast<std::size_t>(-1) || out_left == sizeof out) return std::nullopt;
  return std::string(out, sizeof out - out_left);
}

}  // namespace testing_support
