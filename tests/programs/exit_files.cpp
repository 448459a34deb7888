// The files written at the end of a run, as the console hands the run over: a writer of its own
// puts what it was given (the status, whether the output was lost, the character set, and the
// values recorded) into the file of --csv, and answers with status 3. The typed number picks the
// end: 0 the normal one, 1 a division fault of the processor, 2 an overflow (205), 3 a wait for a
// line, for the interrupt key.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "console_io/console.hpp"
#include "console_io/cp866.hpp"

using namespace console_io;

namespace {

volatile std::uint32_t divisor = 0;

// An integer division by zero made on purpose; the sanitizers must let the processor fault.
__attribute__((noinline, no_sanitize("undefined"))) std::uint32_t divide(std::uint32_t x) {
  return x / divisor;
}

std::string_view check_picture(const char* file) noexcept {
  return std::string_view(file).ends_with(".pic") ? std::string_view()
                                                  : "рисунок только .pic:"_cp866;
}

// The values handed over, as "series x y" lines.
std::string recorded;
const char* csv_asked = nullptr;

int open_files(const program_info&, const char*, const char* csv) noexcept {
  csv_asked = csv;
  return 0;
}

void take(const recorded_value& v) noexcept {
  recorded += std::string(v.series) + " " + std::to_string(v.x.value.to_double()) + " " +
              std::to_string(v.y.value.to_double()) + "\n";
}

int write_files(const program_info&, const finished_run& run) noexcept {
  if (csv_asked == nullptr) return 3;
  std::string text = "status=" + std::to_string(run.status) +
                     " lost=" + (run.output_lost ? "1" : "0") +
                     " charset=" + std::string(run.charset) + "\n";
  text += recorded;
  int fd = ::open(csv_asked, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);  // a second call fails
  if (fd < 0) return 4;
  bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return written ? 3 : 4;
}

const run_outputs files = {check_picture, open_files, take, write_files};

const program_info about = {
    "exit_files",
    "A test of the files written at the end.\n",
    &files,
};

}  // namespace

int main(int argc, char* argv[]) {
  start_up(argc, argv, about);
  write_str("введите конец"_cp866);
  write_line();
  io_check();
  std::int32_t end = read_int();
  read_line_end();
  io_check();
  write_str("конец "_cp866);
  write_int(end);
  write_line();
  io_check();
  record("E", {end, 0, 0});
  if (end == 1) write_int(static_cast<std::int32_t>(divide(7)));
  if (end == 2) write_real(real48::from_bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}) * real48(2));
  if (end == 3) {
    read_line_end();
    io_check();
  }
  halt(0);
}
