// A key of the Windows console as the bytes the console's key decoder takes (shared with the
// tests, which feed it the input records of the Windows console and of wine's).
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>

namespace console_io::detail {

// What one input record of a key stands for.
struct console_key {
  std::string bytes;       // CP866 bytes and control codes, repeated as the key repeats
  bool interrupt = false;  // Ctrl-C arrived as a key
};

console_key key_of(const KEY_EVENT_RECORD& key);

}  // namespace console_io::detail
