// Output, then a rounding outside the 32-bit range, run-time error 207, with the output written
// before it on the screen.
#include "console_io/console.hpp"
#include "console_io/cp866.hpp"

using namespace console_io;

int main() {
  start_up();
  write_str("строка"_cp866);
  write_line();
  io_check();
  write_str("незаконченная"_cp866);
  real48 BIG = real48::from_bytes({0xA1, 0, 0, 0, 0, 0});  // 2^32
  real48 Y = real48(round(BIG));                           // failing statement
  write_real(Y);
  write_line();
  halt(0);
}
