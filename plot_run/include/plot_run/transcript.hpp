// A transcript of runs of the five programs, read for what identifies each run: which program
// ran and what was typed. The values are not read from it: the run is made again with the same
// answers (replay.hpp), and the transcript's lines are checked against what the program prints.
//
// A transcript is what a program wrote: its prompts and labels, the echo of every typed line,
// its values, and how it ended (a run-time error line, "^C", or the final wait). Its lines end
// by CR LF or LF, in the character set of the terminal it ran on (any of the console's five);
// a typescript of script(1) keeps its header and trailer lines and the terminal's escape
// sequences, and a log may hold several runs, one after the other. The annotated form of the
// test suite's golden files ("#" lines first, typed lines as "> text") is read too. Pure
// functions: bytes in, runs out.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plot_run/record.hpp"

namespace plot {

// One run found in a transcript.
struct run_text {
  program source = program::fft_demo;
  // A synthesis run without harmonics: series_synth_phase prints the same dialogue, so the
  // bytes cannot tell the two apart.
  bool twin_alike = false;
  std::string charset;             // the set its bytes were read in, as iconv names it
  std::size_t first_line = 1;      // where the run begins in the transcript
  std::vector<std::string> lines;  // its lines as a screen shows them, in CP866
  bool cut = false;                // the last line has no line end
  std::vector<std::string> typed;  // the lines typed at its prompts, in CP866
  bool input_ended = false;        // a prompt found the input ended: the reads after gave 0
  std::size_t values_typed = 0;    // the typed lines that a read took a value from
};

struct read_options {
  // The character set of the bytes: "UTF-8", "CP866", "KOI8-R", "CP1251", "ISO-8859-5" or any
  // other that iconv knows with the Cyrillic letters; empty: the first of those five in which
  // the bytes read as a transcript.
  std::string charset;
  // The program that printed it, when the caller knows; otherwise it is found from the bytes.
  std::optional<program> expected;
};

struct runs_found {
  std::vector<run_text> runs;
  std::string error;  // why the bytes are not a transcript, when runs is empty
};

runs_found read_runs(std::string_view bytes, const read_options& options = {});

// How the transcript's lines of a run stand against the lines the program printed for its
// answers (with the input closed at its final wait).
struct comparison {
  std::string error;            // the line that differs, when one does
  std::size_t lines_shown = 0;  // the program's lines that the transcript shows whole
  run_end end = run_end::completed;
  int error_code = 0;
};

comparison compare(const run_text& run, const std::vector<std::string>& printed,
                   int printed_status);

// The program's lines: its output (in CP866) split as a screen shows it.
std::vector<std::string> screen_lines(std::string_view cp866_text, bool* cut = nullptr);

// The CSV of the replayed run cut to what the transcript showed: its rows in order while the
// digits each shows stand in `shown` (the lines shown, in order) and no more typed values than
// the run took.
std::string cut_to_shown(std::string_view csv, const std::vector<std::string>& shown,
                         std::size_t values_typed);

// The bytes in CP866, when they are text of the character set named.
std::optional<std::string> decode_to_cp866(std::string_view bytes, const std::string& charset);

// "series_synth in UTF-8, from line 1: Y 3 values, A 2; the run went to its end"
std::string describe(const run_text& run, const record& r);

}  // namespace plot
