// The layout of each program's report, as the build takes it from programs.json: the panels of
// its picture, each with its series, its labels and units, and how it is drawn. The page draws
// the same panels from the same list.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "plot_run/programs.hpp"

namespace plot {

struct panel_layout {
  std::string_view title;
  // The title instead, where the series `value_series` holds a value: "{}" stands for its digits
  // as the report showed them.
  std::string_view value_series;
  std::string_view value_title;
  std::string_view xlabel;
  std::string_view ylabel;
  std::string_view series;  // the series drawn: x against y
  std::string_view look;    // "line", "stems" or "bars"
  // A second series at the same x ("B", "Q"), which the harmonics of `series` need beside them.
  std::string_view pair;
  // What is drawn of the value: "" the value; "hypot" the amplitude of it and its pair, "abs" its
  // magnitude (both half the value at x = 0, the constant term).
  std::string_view value;
  // Phases: none drawn where this series (the amplitudes, at the same x) shows zero; the note
  // under the title says so, "{}" standing for their x ("4", "4, 6").
  std::string_view phase_of;
  std::string_view note;
  std::span<const std::string_view> categories;  // the names of the bars at 0, 1, ...
};

struct report_layout {
  std::string_view title;
  std::string_view value_series;  // as for a panel
  std::string_view value_title;
  std::span<const panel_layout> panels;
};

extern const std::array<report_layout, program_count> report_layouts;

// The note under the title of a run that did not end normally ("{}": the error's number).
struct end_notes {
  std::string_view interrupted;
  std::string_view run_time_error;
  std::string_view cut_short;
};
extern const end_notes report_end_notes;

inline const report_layout& report_of(program p) noexcept {
  return report_layouts[static_cast<std::size_t>(p)];
}

}  // namespace plot
