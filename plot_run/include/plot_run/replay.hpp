// A run of a transcript made again: the installed program run with the answers typed in the
// transcript, piped, its CSV taken as the record, its lines checked against the transcript's.
#pragma once

#include <string>

#include "plot_run/record.hpp"
#include "plot_run/transcript.hpp"

namespace plot {

struct replayed {
  int status = 0;     // 0, or plot_run's status: 1 a transcript that differs, 3 no program
  std::string error;  // why, when status is not 0
  record r;           // the record of the lines the transcript shows
  std::string csv;    // the same as the program wrote it
};

replayed replay(const run_text& run);

}  // namespace plot
