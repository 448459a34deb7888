// The name the program was run by: its module's file name without the folder and without
// ".exe", as a message names it on every system ("fft_demo: ...").
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <array>
#include <cstring>

#include "console_detail.hpp"

namespace console_io::detail {

const char* invocation_name() noexcept {
  static std::array<char, MAX_PATH + 1> path{};
  static const char* name = nullptr;
  if (name != nullptr) return name;
  DWORD size = GetModuleFileNameA(nullptr, path.data(), MAX_PATH);
  if (size == 0 || size >= MAX_PATH) return name = "program";  // no name, or one cut short
  char* base = path.data();
  for (char* c = path.data(); *c != '\0'; ++c) {
    if (*c == '\\' || *c == '/' || *c == ':') base = c + 1;
  }
  std::size_t length = std::strlen(base);
  if (length > 4 && _stricmp(base + length - 4, ".exe") == 0) base[length - 4] = '\0';
  return name = base;
}

}  // namespace console_io::detail
