// Reads one integer, writes it, waits for Enter and ends normally.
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
  io_check();
  write_str("N=");
  write_int(N, 5);
  write_line();
  io_check();
  read_line_end();
  io_check();
  halt(0);
}
