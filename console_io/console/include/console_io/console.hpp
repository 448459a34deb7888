// The console of a program: output at the cursor, line input with editing, the reads of typed
// numbers, and the two ways a program ends. Every console statement of a program (a whole
// output line, or one read with its read_line_end) is followed by io_check().
#pragma once

#include <cstdint>
#include <string_view>

#include "console_io/real48.hpp"

namespace console_io {

// The exit statuses of the program's own besides 0 and the run-time errors (106 to 207): a
// command line it does not take, output it could not write, and the interrupt key. A program
// with run_outputs adds theirs (3 and 4), before the run or for a run that itself ended with 0.
inline constexpr int exit_usage = 2;
inline constexpr int exit_write_error = 4;
inline constexpr int exit_interrupted = 255;

// Start-up: opens the console (line input with its own editing on a terminal, output at the
// cursor) and watches the interrupt key. A program calls it before its first statement.
void start_up();

// The end of a run, as the files written from its record see it (run_outputs).
struct finished_run {
  int status;                // the status the run ends with: 0, a run-time error, exit_interrupted,
                             // exit_write_error
  std::string_view charset;  // the terminal's character set, as iconv names it
  bool output_lost;          // the standard output failed, and its failure ended the run
};

// How a value is shown: the real48 itself and the form of write_real that shows it.
struct shown_value {
  real48 value;
  std::int16_t width = 17;
  std::int16_t decimals = -1;
};

// One value of the run's record, as the program hands it over.
struct recorded_value {
  std::string_view series;  // the quantity's name: "Y", "MG", "A"
  bool has_x;               // false for a value that stands alone (F, KG)
  shown_value x;
  shown_value y;
  bool typed;  // typed at a prompt, so no line showed it in the form given
};

struct program_info;

// The files a run leaves besides its output, asked for by --plot FILE and --csv FILE: made from
// the run's record, the values the program hands over with record() as it shows them. The
// console takes these two options only from a program that gives it these functions, and knows
// nothing of pictures itself.
struct run_outputs {
  // Before the run: empty when a picture can be written to `file`, else the problem (CP866) that
  // makes the command line a usage error.
  std::string_view (*check_picture)(const char* file) noexcept;
  // Before the run, after the check: makes ready the files asked for (nullptr when not asked).
  // 0 when they can be written, else the status the program ends with at once (3 or 4), the
  // reason told on the standard error.
  int (*open)(const program_info& program, const char* picture, const char* csv) noexcept;
  // During the run: one value of the record.
  void (*record)(const recorded_value& value) noexcept;
  // When the run has ended (normally, by a run-time error, by the interrupt key, or by output it
  // could not write; the terminal is given back by then): completes the files, telling every
  // failure on the standard error. Gives 0 when all was written, else the status for a run
  // that ended with 0. It does not run after a division fault of the processor, whose exit
  // happens inside the signal handler, where starting a process or using the heap is not safe.
  int (*write)(const program_info& program, const finished_run& run) noexcept;
};

// The run's record, for --plot and --csv: `y`, of the quantity `series` at `x`, as the line just
// written and checked showed them. Nothing happens when no file was asked for.
void record(std::string_view series, shown_value x, shown_value y);
// A value that stands alone.
void record(std::string_view series, shown_value y);
// A value typed at a prompt (at `x`, the K of "введите A1").
void record_typed(std::string_view series, real48 x, real48 y);
void record_typed(std::string_view series, real48 y);

// One who watches the record as the run goes, whether or not a file was asked for (the page's
// plot, in the web build): called with each value handed over, on the program's thread.
using record_observer = void (*)(const recorded_value& value) noexcept;
// Sets the one observer (nullptr: none).
void observe_record(record_observer observer) noexcept;

// What a program tells about itself on its command line.
struct program_info {
  const char* name;  // as installed: in messages, in --version and as the manual page's name
  // What the program computes, and its dialogue or report in short, for --help: the English
  // text of a message (N_), shown in the user's language.
  const char* description;
  // The pictures and data of its runs, when it offers them (--plot, --csv); nullptr: none.
  const run_outputs* outputs = nullptr;
};

// Start-up with the command line, after the conventions of GNU programs: --help and --version
// (and every other option of the console's table) are taken, anything else is a usage error
// (a message on the standard error, exit_usage), and the program goes on only when the line
// asks for no more. With no arguments it is start_up().
void start_up(int argc, char* argv[], const program_info& info);

// Output. Texts and characters are code page 866 bytes; a width or a count of decimals is a
// 16-bit signed integer; the blanks of a field go in front and nothing is ever cut.
void write_str(std::string_view text, std::int16_t width = 0);
void write_char(char ch, std::int16_t width = 0);
void write_int(std::int32_t value, std::int16_t width = 0);
// The default form is the scientific one of width 17.
void write_real(real48 value, std::int16_t width = 17, std::int16_t decimals = -1);
void write_line();

// Input, one value per line: read_int() or read_real(), then read_line_end(), then io_check().
std::int32_t read_int();
real48 read_real();
void read_line_end();

// When a console error is pending, the run-time error exit with it, at the place of this call.
[[gnu::noinline]] void io_check();

// The normal end. (A program's own run-time error is run_error(code), in run_error.hpp.)
[[noreturn]] void halt(int code);

}  // namespace console_io
