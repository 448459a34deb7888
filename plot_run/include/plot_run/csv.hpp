// The series of a transcript as CSV in long form, one row per value the program printed.
#pragma once

#include <string>

#include "plot_run/transcript.hpp"

namespace plot {

// "series,x,y", then a row for each value, series after series, with the digits exactly as they
// stand in the transcript; a value that stands alone (F, KG) has an empty x. Lines end with LF.
std::string csv_text(const transcript& t);

}  // namespace plot
