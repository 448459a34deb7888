// The name the program was run by, as glibc keeps it from argv[0] without the folder.
#include <errno.h>

#include "console_detail.hpp"

namespace console_io::detail {

const char* invocation_name() noexcept {
  return program_invocation_short_name;
}

}  // namespace console_io::detail
