// Output, then division by zero, run-time error 200, with the output written before it on the
// screen.
#include "console_io/console.hpp"
#include "console_io/cp866.hpp"

using namespace console_io;

real48 Z;  // zero, as every global at start-up

int main() {
  start_up();
  write_str("строка"_cp866);
  write_line();
  io_check();
  write_str("незаконченная"_cp866);
  real48 Y = real48(1) / Z;  // failing statement
  write_real(Y);
  write_line();
  halt(0);
}
