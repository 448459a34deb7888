// The console's internals shared by its sources (and by the tests, which run the console over a
// host in memory): not installed, not part of the library's interface.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "console_io/console.hpp"
#include "console_io/hosted_console.hpp"
#include "console_io/run_error.hpp"

namespace console_io::detail {

// The program's console, opened over the system terminal on first use.
console& active_console();
// The console when it has been opened, for the exit sequence; nullptr otherwise.
console* open_console() noexcept;
// Tests: a fresh console over `host` (nullptr: none, so the next use opens the terminal's).
void use_console_host(console_host* host);

// Where the standard output goes, as far as the dialogue is concerned: the terminal (or the
// Windows console) itself, a file, a pipe (or a socket), or another device (/dev/null, NUL).
enum class output_kind { screen, file, pipe, device };

// Keys typed at a terminal or the Windows console with the output in a file
// (`series_synth > out.txt`): the dialogue is also shown on that terminal, as at a terminal,
// while the file gets what a pipe would. In a pipe its reader shows the output; a device is not
// looked at.
constexpr bool dialogue_shown_aside(bool keys_typed, output_kind output) noexcept {
  return keys_typed && output == output_kind::file;
}
// Keys typed at a terminal with the output in a pipe (`series_synth | tee log`): the pipe's
// reader shows the dialogue, the answers included, so the terminal's own echo is held back
// while a line is typed. (The Windows console echoes no key itself.)
constexpr bool terminal_echo_held_back(bool keys_typed, output_kind output) noexcept {
  return keys_typed && output == output_kind::pipe;
}

// The system terminal (terminal.cpp).
console_host& system_terminal();
// Gives the terminal and the signals back as they were found; safe to call more than once and
// from a signal handler.
void close_terminal() noexcept;
// The last step before the program ends, after its last output: when a pager took the terminal
// while its echo was held back (terminal.cpp), ends the output and waits until the pager has
// given the terminal back as it found it, and gives the echo back. Returns at once otherwise.
void wait_for_pager() noexcept;
// Writes to the standard output, ending as a killed program would when it is gone, and with a
// write error (exit_write_error) when it fails otherwise.
void write_standard_output(std::string_view bytes) noexcept;
// Shows bytes written to the standard output past the console (the exit's message) also on the
// terminal the dialogue is shown on, when that is not the standard output (records()); safe in
// a signal handler.
void show_aside(std::string_view bytes) noexcept;
// Writes to the standard error as far as it goes: a message that cannot be shown is lost, and
// the exit status still tells.
void write_standard_error(std::string_view bytes) noexcept;

// The character set of the user's locale, as the console would use it (on Windows the
// programs' own, CP866, which the console's shell shows itself).
terminal_charset locale_charset();
// The name the program was run by, without its folder (nor, on Windows, its ".exe").
const char* invocation_name() noexcept;
// The words of the command line in the console's character set: argv itself on POSIX systems;
// on Windows, where main gets them in the ANSI code page, those of the wide command line in
// CP866. Valid to the end of the program.
char** command_words(int argc, char* argv[]);

// One option of the command line (command_line.cpp has the programs' table): its long name, its
// one-letter name ('\0': none), the name of its argument in --help (a message's English text;
// nullptr: it takes none), its help line (the same), and what taking it does. Options are taken in
// their order once the whole line has been checked.
struct option_row {
  const char* name;
  char letter;
  const char* argument;
  const char* help;
  void (*take)(const program_info& info, const char* argument);
};

// A command line checked against a table: the options in their order, or the first problem
// (a CP866 text) and the word it is about.
struct command_line {
  struct taken {
    const option_row* row;
    const char* argument;
  };
  std::vector<taken> options;
  std::string_view problem;
  const char* word = nullptr;
};
command_line check_command_line(int argc, char* argv[], std::span<const option_row> table);

// The program's name in its messages: the one given at start-up, else the name it was run by.
const char* program_name() noexcept;
void set_program_name(const char* name) noexcept;

// The exit sequence shared by halt and the run-time error exit (exit.cpp).
[[noreturn]] void end_program(int code, bool run_time_error, std::uint32_t place) noexcept;
// The files the command line asked for (--plot, --csv), made ready by the program's outputs:
// from now on record() hands them the run's values, and the end of the run completes them.
void write_at_end(const program_info& info);
// Every way the run ends calls this once, after the terminal is given back and the last output
// is written: it writes those files, and gives the status to end with (`status`, or theirs
// when the run itself ended with 0). At most once; later calls give `status` back.
int end_of_run(int status, bool output_lost) noexcept;
// The exit is entered from a signal handler that interrupted the program at any instruction
// (the division fault): the sequence leaves out what is unsafe there, the files above.
void exit_from_signal_handler() noexcept;
// The console's run-time error exit: the handler that start_up() installs. Does not return.
[[noreturn]] void run_error_exit(int code, error_place place);
// A program that returns from main or calls exit() still shows its output and gives the
// terminal back (exit.cpp); registered when the terminal opens.
void at_exit_backstop();

}  // namespace console_io::detail
