// The picture of a run's record as a gnuplot script: the series as inline data blocks, titles
// and axis names of our own. Nothing of the record but re-checked numbers reaches the script,
// and the script names no file: gnuplot writes the picture to its standard output.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "plot_run/record.hpp"

namespace plot {

enum class picture_kind { svg, png, pdf, text };

// The kind a file name asks for by its extension (.svg, .png, .pdf, in any case); "-" is text.
std::optional<picture_kind> picture_kind_for(std::string_view path) noexcept;

struct picture_options {
  picture_kind kind = picture_kind::svg;
  int text_columns = 80;  // the width of a text picture, in characters
};

std::string gnuplot_script(const record& t, const picture_options& options);

// A value fit for a data block: a number as the programs print it or in the common decimal
// syntax, and nothing else.
bool is_data_number(std::string_view text) noexcept;

}  // namespace plot
