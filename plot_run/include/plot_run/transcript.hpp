// The transcript of a run of one of the five programs, read back into the series it printed.
//
// A transcript is what a program wrote: its prompts and labels, the echo of every typed line,
// its values, and how it ended (a run-time error line, "^C", or the final wait), each line ended
// by CR LF, in the character set of the terminal it ran on. Every value keeps its digits exactly
// as they stand in the transcript; nothing is recomputed. Pure functions: bytes in, series out.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plot_run/record.hpp"

namespace plot {

// A transcript read back: the record of the values it printed, with the digits as they stand
// (x and y alike), and how it was read.
struct transcript : record {
  // A synthesis run without harmonics: series_synth_phase prints the same dialogue, so the
  // bytes cannot tell the two apart.
  bool twin_alike = false;
  std::string charset;  // the set its bytes were read in, as iconv names it
};

struct read_options {
  // The character set of the bytes: "UTF-8", "CP866", "KOI8-R", "CP1251", "ISO-8859-5" or any
  // other that iconv knows with the Cyrillic letters; empty: the first of those five in which
  // the bytes read as a transcript.
  std::string charset;
  // The program that printed it, when the caller knows; otherwise it is found from the bytes.
  std::optional<program> expected;
};

struct read_result {
  std::optional<transcript> data;
  std::string error;  // why the bytes are not a transcript, when data is empty
};

// Reads a transcript as the program wrote it, or in the annotated form of the test suite's
// golden files ("#" comment lines first, typed lines as "> text").
read_result read_transcript(std::string_view bytes, const read_options& options = {});

// "series_synth (UTF-8): Y 101 values, A 4, B 3, F 1, DT 1, T0 1, TM 1; ended normally"
std::string describe(const transcript& t);

// The syntax of a value the programs print: an optional "-", digits, an optional fraction and
// an optional exponent "E" with its sign ("-0.000", "32", " 9.0176419503E-07" without blank).
bool is_printed_number(std::string_view text) noexcept;

// The common decimal syntax that strtod, spreadsheets and gnuplot read:
// [+-] (digits [. digits*] | . digits) [eE [+-] digits].
bool is_plain_decimal(std::string_view text) noexcept;

// A typed real as the program took it: the token itself when it is in the common decimal
// syntax that spreadsheets and gnuplot read ("5", "-.5e-1", "1E-20"), otherwise (".", "1E$A")
// the shortest decimal of its value; nothing when the token is malformed.
std::optional<std::string> typed_real(std::string_view token);

}  // namespace plot
