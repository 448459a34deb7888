// Collects lines and writes each back, to show what the line editor handed over. Ends with 0 at
// the line "q" or at the end of the input.
#include "console_detail.hpp"
#include "console_io/console.hpp"
#include "console_io/cp866.hpp"

using namespace console_io;

int main() {
  start_up();
  write_str("введите строку"_cp866);
  write_line();
  io_check();
  for (;;) {
    read_line_end();
    io_check();
    std::string_view line = detail::active_console().editor().line();
    if (line.empty() || line == "q\r\n") break;
    write_str("got:");
    write_str(line.substr(0, line.size() - 2));
    write_line();
    io_check();
  }
  halt(0);
}
