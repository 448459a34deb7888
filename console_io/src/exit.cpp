/*
 * Prints a run-time error's number and place, then ends the process.
 */
#include <cstdio>
#include <cstdlib>

#include "console_io/run_error.hpp"

namespace console_io::detail {

void run_error_exit(int code, error_place place) {
  std::fflush(stdout);
  std::printf("Runtime error %03d at %04X:%04X.\r\n", code, place >> 16, place & 0xFFFFu);
  std::fflush(stdout);
  // _Exit need not flush stdio, so the fflush must come first.
  std::_Exit(code & 0xFF);
}

}  // namespace console_io::detail
