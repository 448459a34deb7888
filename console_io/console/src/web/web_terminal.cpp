// The terminal of the web build: the program runs in a worker of the page, and its keyboard and
// screen are the page's terminal widget, reached through the functions of web_terminal.js. The
// keys come as the bytes the widget sends (UTF-8, DEL for Backspace, ESC sequences for function
// keys), so the same key decoder and line editor read them as on a system terminal; output goes
// to the widget in UTF-8. The interrupt key, the end of input and the widget's width are what the
// page sets in memory shared with the worker. The widget has no modes to borrow while a line is
// typed, and a program in a worker is never stopped and continued.
//
// There are no signals here. An integer division by zero traps in WebAssembly and unwinds the
// whole program; the worker catches the trap and calls console_io_web_division_fault() with the
// place of the faulting instruction, which ends the program as the division fault does natively.
#include <emscripten.h>

#include <cstdlib>

#include "console_detail.hpp"
#include "console_io/run_error.hpp"
#include "console_io/synthesis.hpp"

// web_terminal.js
extern "C" {
int console_io_web_read(std::uint8_t* into, std::size_t room, int wait_ms);
void console_io_web_write(const char* bytes, std::size_t size);
int console_io_web_take_break();
void console_io_web_discard_keys();
int console_io_web_columns();
}

namespace console_io::detail {

namespace {

// What console_io_web_read() gives back besides a count of bytes.
constexpr int web_read_timeout = 0;
constexpr int web_read_end = -1;
constexpr int web_read_interrupted = -2;

class web_terminal final : public console_host {
 public:
  void open() {
    if (open_) return;
    open_ = true;
    std::atexit(at_exit_backstop);
  }

  read_status read(std::uint8_t* into, std::size_t room, std::size_t& got, int wait_ms) override {
    int r = console_io_web_read(into, room, wait_ms);
    if (r > 0) {
      got = static_cast<std::size_t>(r);
      return read_status::bytes;
    }
    switch (r) {
      case web_read_timeout:
        return read_status::timeout;
      case web_read_interrupted:
        return read_status::interrupted;
      case web_read_end:
      default:  // the channel is gone: no more input can come
        return read_status::end;
    }
  }
  // The widget's width as the page last set it, so that an erase steps back across a wrapped
  // row: the widget, like xterm, does not move back across a wrap by itself.
  int columns() noexcept override { return console_io_web_columns(); }
  void write(std::string_view bytes) override { write_standard_output(bytes); }
  bool take_break() noexcept override { return console_io_web_take_break() != 0; }
  void discard_keys() noexcept override { console_io_web_discard_keys(); }
  const terminal_charset& charset() const noexcept override { return charset_; }

 private:
  terminal_charset charset_ = locale_charset();
  bool open_ = false;
};

web_terminal& the_terminal() {
  static web_terminal t;
  return t;
}

}  // namespace

console_host& system_terminal() {
  web_terminal& t = the_terminal();
  t.open();
  return t;
}

// The widget shows UTF-8, and so do the messages of the command line.
terminal_charset locale_charset() {
  return terminal_charset::utf8();
}

// Nothing of the page's terminal is borrowed, so nothing is given back.
void close_terminal() noexcept {}

void wait_for_pager() noexcept {}

// The standard output and the console are one stream here, the widget's.
void write_standard_output(std::string_view bytes) noexcept {
  if (!bytes.empty()) console_io_web_write(bytes.data(), bytes.size());
}

// The widget is the standard output itself.
void show_aside(std::string_view) noexcept {}

// A message of the program's own goes to the widget too, as a terminal shows its standard error.
void write_standard_error(std::string_view bytes) noexcept {
  write_standard_output(bytes);
}

}  // namespace console_io::detail

// The worker's way in after an integer division trap: the place is the module offset of the
// trapping instruction, read from the trap's stack. Does not return.
extern "C" EMSCRIPTEN_KEEPALIVE void console_io_web_division_fault(std::uint32_t place) {
  console_io::raise_run_error_at(console_io::error_division_by_zero, place);
}

// The threads a synthesis runs on here, for the page to show: the program's own count, which
// the page sets through CONSOLE_IO_THREADS and which is 1 where the build has no threads.
extern "C" EMSCRIPTEN_KEEPALIVE unsigned console_io_web_threads() {
  return console_io::synthesis_threads();
}
