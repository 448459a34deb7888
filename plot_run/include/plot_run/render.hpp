// The shell around the pure parts: gnuplot through a pipe, the files, and the one call that
// turns the transcript of a finished run into its picture and its CSV.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "plot_run/gnuplot_script.hpp"
#include "plot_run/record.hpp"

namespace plot {

// The exit statuses of plot_run, and what write_run_outputs returns. None of them is a status
// of the five programs (0, 106, 200, 205, 207, 255).
inline constexpr int status_ok = 0;
inline constexpr int status_not_a_transcript = 1;  // or the input could not be read
inline constexpr int status_usage = 2;
inline constexpr int status_plot_failed = 3;   // gnuplot missing, or failing
inline constexpr int status_write_failed = 4;  // a file (or the standard output) not written
// Not an exit status: gnuplot was ended because this process was asked to stop.
inline constexpr int status_stopped = -1;

struct gnuplot_result {
  int status = status_ok;  // status_ok or status_plot_failed
  std::string output;      // what gnuplot wrote to its standard output: the picture
  std::string message;     // why it failed
  int stop_signal = 0;     // with status_stopped: the signal that asked to stop
};

// Runs `gnuplot` (found on PATH) with the script on its standard input and collects its
// standard output. Its own messages are kept for the failure message only. A gnuplot that has
// not ended within the time limit, or when SIGINT or SIGTERM comes, is ended with its whole
// process group.
gnuplot_result run_gnuplot(std::string_view script, int time_limit_seconds);

// The time limit of gnuplot when none is given: $PLOT_RUN_TIME_LIMIT seconds, else 60.
int default_time_limit() noexcept;

// Writes the bytes to the file at `path` ("-": the standard output) whole or not at all
// (output_file); status_write_failed with a message when it fails;
// console_io::exit_output_gone, with no message, when the standard output has no reader.
int write_file(const std::string& path, std::string_view bytes, std::string& message);

// The columns of a text picture: those of the terminal on the standard output, else $COLUMNS,
// else 80.
int terminal_columns() noexcept;

struct output_targets {
  std::string plot;          // empty: none; "-": a text picture on the standard output; else a file
                             // whose extension (.svg, .png, .pdf) gives its format
  std::string csv;           // empty: none; "-": the standard output; else a file
  int text_columns = 0;      // the width of a text picture; 0: terminal_columns()
  std::string text_charset;  // the set the text picture is written in; empty: UTF-8
  std::string name = "plot_run";  // in front of every message on the standard error
  std::string transcript_name = "the transcript";  // what the messages call the transcript
  bool announce = false;        // say on the standard error which program's transcript was found
  int time_limit_seconds = 60;  // for gnuplot
};

// The picture and the CSV of a run: `csv` is its record as the program wrote it (rows in the
// order of the run), `drawn` the record as the picture shows it. The CSV is written first, then
// the picture; every failure is told on the standard error and the status is that of the first
// one.
int write_outputs(const record& drawn, std::string_view csv, const output_targets& targets);

}  // namespace plot
