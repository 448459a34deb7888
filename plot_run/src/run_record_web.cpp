// The build of the page: the programs offer no --plot and no --csv, and hand their whole record
// to the page as the run goes. Each value goes to the page's worker (web_terminal.js) with its
// exact value as a double (every real48 is one), the digits its line showed, and its CSV row as
// the native --csv writes it; the page draws the values and offers the rows as the CSV.
#include "console_io/console.hpp"
#include "plot_run/record.hpp"
#include "plot_run/run_record.hpp"

// web_terminal.js
extern "C" void console_io_web_record(const char* series, std::size_t series_size, int has_x,
                                      double x, double y, const char* y_shown,
                                      std::size_t y_shown_size, const char* row,
                                      std::size_t row_size);

namespace plot {
namespace {

void post(const console_io::recorded_value& v) noexcept {
  try {
    const point p = to_point(v);
    const std::string row = csv_row(v.series, p);
    console_io_web_record(v.series.data(), v.series.size(), v.has_x ? 1 : 0,
                          v.has_x ? v.x.value.to_double() : 0.0, v.y.value.to_double(),
                          p.y_shown.data(), p.y_shown.size(), row.data(), row.size());
  } catch (...) {
    // Out of memory: the page gets no more of the record; the run goes on.
  }
}

// Every program links this file for run_record_outputs below, so the page watches every run.
[[maybe_unused]] const bool watched = (console_io::observe_record(post), true);

}  // namespace

const console_io::run_outputs* const run_record_outputs = nullptr;

}  // namespace plot
