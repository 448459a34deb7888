// How the program was run: its name, as glibc keeps it from argv[0] without the folder, and the
// words of its command line, which are in the terminal's character set already.
#include <errno.h>

#include "console_detail.hpp"

namespace console_io::detail {

const char* invocation_name() noexcept {
  return program_invocation_short_name;
}

char** command_words(int, char* argv[]) {
  return argv;
}

}  // namespace console_io::detail
