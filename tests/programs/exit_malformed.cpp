// A malformed number typed for read_int: run-time error 106 at the io_check behind the read.
#include "console_io/console.hpp"
#include "console_io/cp866.hpp"

using namespace console_io;

int main() {
  start_up();
  write_str("введите число гармоник"_cp866);
  write_line();
  io_check();
  std::int16_t N = static_cast<std::int16_t>(read_int());
  read_line_end();
  io_check();  // failing statement
  write_int(N);
  write_line();
  halt(0);
}
