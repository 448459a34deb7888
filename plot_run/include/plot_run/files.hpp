// The files of the pictures and the CSV, written whole or not at all, and the programs that
// draw them, found where the suite installs them.
#pragma once

#include <string>
#include <string_view>

#include "console_io/messages.hpp"

namespace plot {

// Whether `path` can be written once the run is over: its folder exists and may be written, and
// the name is not a folder. Empty when it can, else the reason ("cannot write d.png: it is a
// folder"). "-" is the standard output, and always can.
std::string check_writable(const std::string& path);

// A file written whole or not at all. A regular file (or a new one) is written to an unnamed
// file in its own folder and put in its place by rename when complete, so that a full disk, an
// interrupted run or a killed program leaves the previous file as it was. "-" (the standard
// output) and a name that is a device or a pipe (/dev/stdout) are written in place, in one go
// at commit, from an unnamed file of the temporary folder: what the run printed comes first.
class output_file {
 public:
  output_file() = default;
  output_file(const output_file&) = delete;
  output_file& operator=(const output_file&) = delete;
  ~output_file() { discard(); }

  // False with the reason in `message` when the file cannot be made ready.
  bool open(const std::string& path, std::string& message);
  bool is_open() const noexcept { return fd_ >= 0; }
  // Buffered; the first failure is kept for commit.
  void write(std::string_view bytes) noexcept;
  // Completes the file: false with the reason when any write, the closing or the renaming
  // failed, and then the file named is left as it was.
  bool commit(std::string& message);
  // Leaves the file named as it was.
  void discard() noexcept;
  // Whether the failure was a pipe without a reader ("-" into `| head`): no longer wanted,
  // which is no error to tell.
  bool reader_gone() const noexcept { return reader_gone_; }

 private:
  bool flush() noexcept;
  std::string path_;
  std::string shown_;      // the name in messages
  std::string temp_name_;  // a named temporary file (where no unnamed one can be made)
  int fd_ = -1;            // the file being written
  bool in_place_ = false;  // "-", a device or a pipe
  bool unnamed_ = false;   // fd_ is an O_TMPFILE file, linked at commit
  int error_ = 0;          // the first errno of a failed write
  bool reader_gone_ = false;
  std::string buffer_;
};

// The path of the suite's program `name`: beside the running program (where the suite is
// installed; the build tree links them there too), else on PATH. Empty when there is none.
std::string find_suite_program(std::string_view name);

// Whether an executable `name` is on PATH.
bool on_path(std::string_view name);

// The message of a missing gnuplot.
inline constexpr const char* no_gnuplot = console_io::N_(
    "gnuplot is not installed (no gnuplot on PATH); install it, on Debian with "
    "'apt-get install gnuplot-nox'");

}  // namespace plot
