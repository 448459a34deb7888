// Writes "ready", computes for about a second without any console operation, then writes its
// result: an interrupt key pressed meanwhile ends the program only after that output.
#include <chrono>

#include "console_io/console.hpp"

using namespace console_io;

int main() {
  start_up();
  write_str("ready");
  write_line();
  io_check();
  real48 S;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (std::chrono::steady_clock::now() < until) S = S + real48(1);
  write_str("done");
  write_line();
  io_check();
  write_str("after");
  write_line();
  halt(0);
}
