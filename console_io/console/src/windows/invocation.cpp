// How the program was run: its name, the module's file name without the folder and without
// ".exe", as a message names it on every system ("fft_demo: ..."), and the words of its command
// line in CP866.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
// windows.h first: shellapi.h uses its types.
#include <shellapi.h>

#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "console_detail.hpp"
#include "console_io/cp866.hpp"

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

// The C run-time gives main the words in the ANSI code page, where a Cyrillic word of a
// Russian Windows is CP1251 (and one of another system's question marks); the system keeps the
// command line in UTF-16, from which the words are taken again, character by character through
// the code page 866 table ("?" for one that CP866 lacks). Should the system split the line
// otherwise than the run-time did, the words stay as main got them.
char** command_words(int argc, char* argv[]) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return argv;
  static std::vector<std::string> words;
  static std::vector<char*> pointers;
  if (count == argc) {
    words.assign(static_cast<std::size_t>(argc), std::string());
    for (int i = 0; i < argc; ++i) {
      for (const wchar_t* c = wide[i]; *c != L'\0'; ++c) {
        std::optional<std::uint8_t> b =
            *c < 0x80 ? std::optional<std::uint8_t>(static_cast<std::uint8_t>(*c))
                      : cp866::from_unicode(*c);
        words[static_cast<std::size_t>(i)] += b ? static_cast<char>(*b) : '?';
      }
    }
    pointers.clear();
    for (std::string& w : words) pointers.push_back(w.data());
    pointers.push_back(nullptr);
  }
  LocalFree(wide);
  return count == argc ? pointers.data() : argv;
}

}  // namespace console_io::detail
