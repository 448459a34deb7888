// What the five programs give their console for --plot FILE and --csv FILE: the outputs that
// take the run's record. The CSV is streamed to its file as the run goes; the picture is drawn
// after the run by plot_run, from the record reduced to what a picture shows. The build chooses
// the definition: none (nullptr) in the page and on Windows, where the programs offer no files.
#pragma once

#include "console_io/console.hpp"

namespace plot {

extern const console_io::run_outputs* const run_record_outputs;

}  // namespace plot
