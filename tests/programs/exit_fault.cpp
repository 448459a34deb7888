// A division fault of the processor: run-time error 200 at the faulting instruction.
#include <cstdint>

#include "console_io/console.hpp"
#include "console_io/cp866.hpp"

using namespace console_io;

volatile std::uint32_t divisor = 0;

// An integer division by zero made on purpose; the sanitizers must let the processor fault.
__attribute__((noinline, no_sanitize("undefined"))) std::uint32_t divide(std::uint32_t x) {
  return x / divisor;  // failing statement
}

int main() {
  start_up();
  write_str("незаконченная"_cp866);
  write_int(static_cast<std::int32_t>(divide(7)));
  write_line();
  halt(0);
}
