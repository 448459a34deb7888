#include "plot_run/csv.hpp"

namespace plot {

std::string csv_text(const transcript& t) {
  std::string out = "series,x,y\n";
  for (const series& s : t.all) {
    for (const point& p : s.points) {
      // Names and values never hold a comma, a quote or a line end (the reader lets only
      // numbers through), so no field needs quoting.
      out += s.name;
      out += ',';
      out += p.x;
      out += ',';
      out += p.y;
      out += '\n';
    }
  }
  return out;
}

}  // namespace plot
