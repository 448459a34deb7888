// The line of the run-time error exit: the code in three decimal digits, then the place as two
// groups of four hexadecimal digits, bits 16 to 31 and 0 to 15 (each with its top bit set here,
// and the groups unlike, so that a shift or a mask one bit off shows), and the exit status. The
// standard error here is a pipe, which gets the line end LF.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "console_detail.hpp"

namespace {

using console_io::detail::run_error_exit;

TEST(ExitMessageDeathTest, TheCodeAndBothHalvesOfThePlace) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct row {
    int code;
    std::uint32_t place;
    const char* line;
  };
  const row rows[] = {
      {205, 0x8001'ABCDu, "Runtime error 205 at 8001:ABCD\\.\n"},
      {106, 0x0000'8000u, "Runtime error 106 at 0000:8000\\.\n"},
      {200, 0xFFFF'0001u, "Runtime error 200 at FFFF:0001\\.\n"},
      {7, 0x0123'4567u, "Runtime error 007 at 0123:4567\\.\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.line);
    // The message goes to the standard output, which the death test reads on its error; the
    // line stands at the start of the output or of a line (gtest may write one before it).
    EXPECT_EXIT(
        {
          dup2(STDERR_FILENO, STDOUT_FILENO);
          run_error_exit(r.code, r.place);
        },
        ::testing::ExitedWithCode(r.code & 0xFF), std::string("(^|\n)") + r.line + "$");
  }
}

}  // namespace
