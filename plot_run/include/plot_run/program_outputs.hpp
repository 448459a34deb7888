// The pictures and the CSV of a program's own run: what the five programs give their console
// for --plot FILE and --csv FILE, so that the console takes these options and hands over the
// transcript when the run ends.
#pragma once

#include "console_io/console.hpp"

namespace plot {

// The picture's file is checked before the run (its extension, or "-" for a text picture on
// the standard output after the run). At the end the transcript is read as the program's own,
// in the terminal's character set, and written as write_run_outputs writes it; the statuses
// are plot_run's: 3 when gnuplot is missing or fails, 4 when a file cannot be written.
#if defined(PLOT_RUN_PROGRAM_OUTPUTS)
extern const console_io::run_outputs program_outputs;
#endif

// What a program gives its console: the outputs above where the build draws pictures (a POSIX
// system with gnuplot to run), none in the page or on Windows.
#if defined(PLOT_RUN_PROGRAM_OUTPUTS)
inline constexpr const console_io::run_outputs* outputs_for_programs = &program_outputs;
#else
inline constexpr const console_io::run_outputs* outputs_for_programs = nullptr;
#endif

}  // namespace plot
