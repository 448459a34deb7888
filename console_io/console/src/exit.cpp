// The exit sequence: the normal end halt(code) and the run-time error exit. Both show the output
// still waiting, give the terminal and the signals back, and end the process with the low eight
// bits of the code; the run-time error exit writes its message in between.
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdio>

#include "console_detail.hpp"
#include "console_io/console.hpp"
#include "console_io/run_error.hpp"

namespace console_io {
namespace detail {
namespace {

// The program whose outputs take the run's record; nullptr while no file is asked for.
const program_info* record_taker = nullptr;
volatile std::sig_atomic_t in_signal_handler = 0;

record_observer observer = nullptr;

void hand_over(const recorded_value& v) {
  if (observer != nullptr) observer(v);
  if (record_taker != nullptr) record_taker->outputs->record(v);
}

}  // namespace

void write_at_end(const program_info& info) {
  record_taker = &info;
}

void exit_from_signal_handler() noexcept {
  in_signal_handler = 1;
}

int end_of_run(int status, bool output_lost) noexcept {
  static bool done = false;
  if (in_signal_handler != 0) return status;
  // No thread of a computation goes on while the run ends, nor is left behind by the exit.
  stop_workers();
  if (done || record_taker == nullptr) return status;
  done = true;
  const program_info& info = *record_taker;
  record_taker = nullptr;  // the record is complete
  // A failing operation in there must not enter this exit again: without a handler it throws,
  // and the writer catches what it throws.
  set_run_error_handler(nullptr);
  console* c = open_console();
  finished_run run{status, c != nullptr ? c->charset().name() : std::string_view("UTF-8"),
                   output_lost};
  int written = info.outputs->write(info, run);
  return status == 0 ? written : status;
}

void end_program(int code, bool run_time_error, std::uint32_t place) noexcept {
  static volatile std::sig_atomic_t ending = 0;
  if (ending == 0) {  // a fault inside the sequence itself must not run it again
    ending = 1;
    if (in_signal_handler != 0) {
      // Inside the handler of a division fault: nothing that may allocate or take a lock.
      if (console* c = open_console()) c->close_without_allocation();
    } else {
      stop_workers();
      std::fflush(stdout);
      if (console* c = open_console()) c->close();
    }
  }
  close_terminal();
  if (run_time_error) {
    // Without the heap or stdio: a division fault enters here from its signal handler.
    const run_error_message m(code, place);
    std::array<char, 40> line{};
    std::size_t size = m.text().copy(line.data(), line.size());
    for (char c : std::string_view("\r\n")) line[size++] = c;
    write_standard_output({line.data(), size});
    show_aside({line.data(), size});
  }
  int status = end_of_run(code & 0xFF, false);
  wait_for_pager();
  _exit(status);
}

// A program that returns from main or calls exit() still shows its output, gives the terminal
// back and writes the files asked for; the status is the one it chose.
void at_exit_backstop() {
  if (console* c = open_console()) c->close();
  close_terminal();
  end_of_run(0, false);
  wait_for_pager();
}

void run_error_exit(int code, error_place place) {
  end_program(code, true, place);
}

}  // namespace detail

void observe_record(record_observer o) noexcept {
  detail::observer = o;
}

void record(std::string_view series, shown_value x, shown_value y) {
  detail::hand_over({series, true, x, y, false});
}

void record(std::string_view series, shown_value y) {
  detail::hand_over({series, false, {}, y, false});
}

void record_typed(std::string_view series, real48 x, real48 y) {
  detail::hand_over({series, true, {x}, {y}, true});
}

void record_typed(std::string_view series, real48 y) {
  detail::hand_over({series, false, {}, {y}, true});
}

void halt(int code) {
  detail::end_program(code, false, 0);
}

}  // namespace console_io
