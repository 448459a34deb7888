// Output, then an overflow, run-time error 205, with the output written before it on the screen.
#include "console_io/console.hpp"
#include "console_io/cp866.hpp"

using namespace console_io;

int main() {
  start_up();
  write_str("строка"_cp866);
  write_line();
  io_check();
  write_str("незаконченная"_cp866);
  real48 LARGEST = real48::from_bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F});
  real48 Y = LARGEST * real48(2);  // failing statement
  write_real(Y);
  write_line();
  halt(0);
}
