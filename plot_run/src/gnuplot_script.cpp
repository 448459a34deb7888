#include "plot_run/gnuplot_script.hpp"

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include "plot_run/report_layout.hpp"

namespace plot {

namespace {

bool is_digit(char c) noexcept {
  return c >= '0' && c <= '9';
}

// Advances over one or more digits; false when there is none.
bool digits(std::string_view s, std::size_t& i) noexcept {
  std::size_t start = i;
  while (i < s.size() && is_digit(s[i])) ++i;
  return i != start;
}

// The common decimal syntax that strtod, spreadsheets and gnuplot read:
// [+-] (digits [. digits*] | . digits) [eE [+-] digits].
bool is_plain_decimal(std::string_view s) noexcept {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  bool integer = digits(s, i);
  if (i < s.size() && s[i] == '.') {
    ++i;
    bool fraction = digits(s, i);
    if (!integer && !fraction) return false;
  } else if (!integer) {
    return false;
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (!digits(s, i)) return false;
  }
  return i == s.size();
}

// A gnuplot string in double quotes. Every text that goes in is one of ours; the escapes keep
// even a stray quote or backslash from ending the string.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (static_cast<unsigned char>(c) >= 32) {
      out += c;
    }
  }
  out += '"';
  return out;
}

double number(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double v = 0;
  std::from_chars(text.data(), text.data() + text.size(), v);
  return v;
}

// A data block: its name ("$Y") and its rows, each cell a checked number.
struct block {
  std::string name;
  std::vector<std::vector<std::string>> rows;
};

void add_row(block& b, std::vector<std::string> cells) {
  // The reader lets only numbers through; the check here keeps the script safe on its own.
  for (const std::string& c : cells) {
    if (!is_data_number(c)) return;
  }
  b.rows.push_back(std::move(cells));
}

// Rows of x, y and the digits the report shows for y (the labels of bars).
block with_shown(std::string name, const series* s) {
  block b{std::move(name), {}};
  if (s != nullptr) {
    for (const point& p : s->points) add_row(b, {p.x, p.y, p.y_shown.empty() ? p.y : p.y_shown});
  }
  return b;
}

block from_series(std::string name, const series* s) {
  block b{std::move(name), {}};
  if (s != nullptr) {
    for (const point& p : s->points) add_row(b, {p.x, p.y});
  }
  return b;
}

// The value as its line showed it ("0.000", "-0.000"): zero to the digits shown.
bool shown_as_zero(const point& p) {
  return !p.y_shown.empty() && p.y_shown.find_first_not_of("-+0.") == std::string::npos;
}

// A phase series without the harmonics whose amplitude (in `amplitudes`, at the same x) the
// report shows as zero: their phase is the arctangent of rounding noise. The numbers left out
// go to `left_out` ("4", "4, 6").
block phases_of(std::string name, const series* phases, const series* amplitudes,
                std::string& left_out) {
  block b{std::move(name), {}};
  if (phases == nullptr) return b;
  for (const point& p : phases->points) {
    bool zero = false;
    if (amplitudes != nullptr) {
      for (const point& a : amplitudes->points) zero = zero || (a.x == p.x && shown_as_zero(a));
    }
    if (zero) {
      left_out += (left_out.empty() ? "" : ", ") + p.x;
    } else {
      add_row(b, {p.x, p.y});
    }
  }
  return b;
}

enum class look { line, stems, bars };

struct panel {
  std::string title;
  std::string xlabel;
  std::string ylabel;
  const block* data = nullptr;
  look style = look::line;
  std::string y_expression = "2";     // the "using 1:..." column or expression
  std::vector<std::string> settings;  // further "set" commands of this panel
};

// The abscissae of a panel's rows, for the range of its stems.
std::pair<double, double> x_extent(const block& b) {
  double lo = number(b.rows.front()[0]);
  double hi = lo;
  for (const auto& row : b.rows) {
    lo = std::min(lo, number(row[0]));
    hi = std::max(hi, number(row[0]));
  }
  return {lo, hi};
}

std::string decimal(double v) {
  char text[32];
  auto [end, ec] = std::to_chars(text, text + sizeof text, v);
  return std::string(text, end);
}

void write_panel(std::string& out, const panel& p) {
  out += "set title " + quoted(p.title) + "\n";
  out += "set xlabel " + quoted(p.xlabel) + "\n";
  out += "set ylabel " + quoted(p.ylabel) + "\n";
  if (p.data->rows.empty()) {
    out += "set label 1 " + quoted("нет значений") + " at graph 0.5, graph 0.5 center\n";
    out += "plot [0:1] [0:1] NaN notitle\n";
    out += "unset label 1\n";
    return;
  }
  for (const std::string& s : p.settings) out += s + "\n";
  const std::string& d = p.data->name;
  const std::string use = "using 1:" + p.y_expression;
  switch (p.style) {
    case look::line:
      // The curve spans the whole T axis: its first and last instants are the axis' ends.
      out += "set autoscale xfix\n";
      out += "set offsets 0, 0, 0, 0\n";
      out += "plot " + d + " " + use + (p.data->rows.size() > 1 ? " with lines" : " with points") +
             " linestyle 1 notitle\n";
      break;
    case look::stems: {
      auto [lo, hi] = x_extent(*p.data);
      out += "set xrange [" + decimal(lo - 0.5) + ":" + decimal(hi + 0.5) + "]\n";
      if (hi - lo <= 20) out += "set xtics 1\n";
      out += "set yrange [*<0:0<*]\n";
      out += "set offsets 0, 0, graph 0.08, 0\n";
      out += "plot " + d + " " + use + " with impulses linestyle 1 notitle, " + d + " " + use +
             " with points linestyle 1 notitle\n";
      break;
    }
    case look::bars:
      out += "set yrange [0:*]\n";
      out += "set offsets 0, 0, graph 0.12, 0\n";
      // Each bar carries its value as the report shows it: bars that differ by less than the
      // eye sees still read apart.
      out += "plot " + d + " " + use + " with boxes linestyle 2 notitle, " + d + " " + use +
             ":(stringcolumn(3)) with labels offset 0,1 notitle\n";
      break;
  }
  // Each panel starts from the same axes.
  out += "set autoscale x\nset autoscale y\nset xtics autofreq\n";
}

std::string end_note(const record& t) {
  const end_notes& notes = report_end_notes;
  switch (t.end) {
    case run_end::completed:
      return "";
    case run_end::run_time_error: {
      std::string note(notes.run_time_error);
      std::size_t at = note.find("{}");
      if (at != std::string::npos) note.replace(at, 2, std::to_string(t.error_code));
      return note;
    }
    case run_end::interrupted:
      return std::string(notes.interrupted);
    case run_end::cut_short:
      return std::string(notes.cut_short);
  }
  return "";
}

// The one value of a series that holds a single quantity, when it is a checked number.
std::string single(const record& t, std::string_view name) {
  const series* s = t.find(name);
  if (s == nullptr || s->points.empty()) return "";
  const point& p = s->points.front();
  // The digits as the report shows them, where it shows them.
  const std::string& v = p.y_shown.empty() ? p.y : p.y_shown;
  return is_data_number(v) ? v : "";
}

// The note of a phase panel whose harmonics `left_out` have no phase drawn, from the table's
// `note`, whose "{}" stands for them.
std::string without_phase(std::string_view note, const std::string& left_out) {
  std::size_t at = note.find("{}");
  if (left_out.empty() || at == std::string_view::npos) return "";
  return "\n" + std::string(note.substr(0, at)) + left_out + std::string(note.substr(at + 2));
}

struct picture {
  std::string title;
  std::vector<block> blocks;
  std::vector<panel> panels;
};

// A title of the table: `value_title` with the digits of the series `value_series` for its "{}",
// where that series holds a value; `title` otherwise.
std::string titled(const record& t, std::string_view title, std::string_view value_series,
                   std::string_view value_title) {
  if (!value_series.empty()) {
    std::string v = single(t, value_series);
    std::size_t at = value_title.find("{}");
    if (!v.empty() && at != std::string_view::npos) {
      return std::string(value_title.substr(0, at)) + v + std::string(value_title.substr(at + 2));
    }
  }
  return std::string(title);
}

look look_of(std::string_view name) noexcept {
  if (name == "stems") return look::stems;
  if (name == "bars") return look::bars;
  return look::line;
}

// One row per harmonic: K, its value, and its pair's value at the same K; the constant term at
// K = 0 with 0 beside it. Both series run K = 1, 2, ... in the order of the dialogue, so they are
// walked together.
block with_pair(std::string name, const series* values, const series* pair) {
  block b{std::move(name), {}};
  if (values == nullptr) return b;
  std::size_t j = 0;
  for (const point& p : values->points) {
    if (p.x == "0") {
      add_row(b, {p.x, p.y, "0"});
    } else if (pair != nullptr && j < pair->points.size() && pair->points[j].x == p.x) {
      add_row(b, {p.x, p.y, pair->points[j++].y});
    }
  }
  return b;
}

panel panel_of(const record& t, const panel_layout& layout, block& data) {
  const std::string name = "$" + std::string(layout.series);
  const series* drawn = t.find(layout.series);
  panel p{titled(t, layout.title, layout.value_series, layout.value_title),
          std::string(layout.xlabel),
          std::string(layout.ylabel),
          &data,
          look_of(layout.look),
          "2",
          {}};
  if (!layout.value.empty()) {
    data = with_pair(name, drawn, t.find(layout.pair));
    p.y_expression = layout.value == "hypot" ? "($1 == 0 ? $2 / 2 : sqrt($2 ** 2 + $3 ** 2))"
                                             : "($1 == 0 ? $2 / 2 : abs($2))";
  } else if (!layout.phase_of.empty()) {
    std::string left_out;
    data = phases_of(name, drawn, t.find(layout.phase_of), left_out);
    p.title += without_phase(layout.note, left_out);
  } else if (p.style == look::bars) {
    data = with_shown(name, drawn);
  } else {
    data = from_series(name, drawn);
  }
  if (!layout.categories.empty()) {
    // Named bars at 0, 1, ...: the names under them, each bar 0.6 wide.
    const auto count = static_cast<double>(layout.categories.size());
    p.settings.push_back("set xrange [-0.6:" + decimal(count - 0.4) + "]");
    std::string tics = "set xtics (";
    for (std::size_t i = 0; i < layout.categories.size(); ++i) {
      if (i != 0) tics += ", ";
      tics += quoted(layout.categories[i]) + " " + std::to_string(i);
    }
    p.settings.push_back(tics + ")");
    p.settings.emplace_back("set boxwidth 0.6");
    p.settings.emplace_back("set style fill solid 0.5 border");
  }
  return p;
}

picture picture_of(const record& t) {
  const report_layout& layout = report_of(t.source);
  picture pic;
  pic.title = titled(t, layout.title, layout.value_series, layout.value_title);
  // The panels point at their blocks: the blocks are all made before any moves.
  pic.blocks.resize(layout.panels.size());
  for (std::size_t i = 0; i < layout.panels.size(); ++i) {
    pic.panels.push_back(panel_of(t, layout.panels[i], pic.blocks[i]));
  }
  return pic;
}

}  // namespace

bool is_data_number(std::string_view text) noexcept {
  return is_plain_decimal(text);
}

std::optional<picture_kind> picture_kind_for(std::string_view path) noexcept {
  if (path == "-") return picture_kind::text;
  std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos) {
    return std::nullopt;
  }
  std::string ext;
  for (char c : path.substr(dot + 1)) ext += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  if (ext == "svg") return picture_kind::svg;
  if (ext == "png") return picture_kind::png;
  if (ext == "pdf") return picture_kind::pdf;
  return std::nullopt;
}

std::string gnuplot_script(const record& t, const picture_options& options) {
  picture pic = picture_of(t);
  std::string note = end_note(t);
  if (!note.empty()) pic.title += "\n" + note;

  const int panels = static_cast<int>(pic.panels.size());
  const int width = panels == 1 ? 800 : panels == 2 ? 1200 : 1560;
  const int height = 520;
  std::string out = "# The picture of a run of " + std::string(program_name(t.source)) +
                    "; gnuplot writes it to its standard output.\n";
  out += "set encoding utf8\n";
  switch (options.kind) {
    case picture_kind::svg:
      out += "set terminal svg size " + std::to_string(width) + "," + std::to_string(height) +
             " noenhanced font \"Sans,13\" background \"white\"\n";
      break;
    case picture_kind::png:
      out += "set terminal pngcairo size " + std::to_string(width) + "," + std::to_string(height) +
             " noenhanced font \"Sans,11\" background \"white\"\n";
      break;
    case picture_kind::pdf:
      out += "set terminal pdfcairo size " + decimal(width / 100.0) + "in," +
             decimal(height / 100.0) + "in noenhanced font \"Sans,9\"\n";
      break;
    case picture_kind::text: {
      int columns = std::clamp(options.text_columns, 40, 1000);
      out += "set terminal dumb size " + std::to_string(columns) + "," +
             std::to_string(3 + 24 * panels) + " noenhanced nofeed\n";
      break;
    }
  }
  if (options.kind == picture_kind::text) {
    // Characters, not colours: the first line type draws with "*"; a grid would drown it.
    out += "set style line 1 linetype 1 pointtype \"o\"\n";
    out += "set style line 2 linetype 1\n";
  } else {
    out += "set style line 1 linecolor rgb \"#1f5fa8\" linewidth 2 pointtype 7 pointsize 0.8\n";
    out += "set style line 2 linecolor rgb \"#1f5fa8\" linewidth 1\n";
    out += "set grid\n";
  }
  out += "unset key\nset xzeroaxis\n";

  for (const block& b : pic.blocks) {
    out += b.name + " << EOD\n";
    for (const auto& row : b.rows) {
      for (std::size_t i = 0; i < row.size(); ++i) {
        if (i != 0) out += ' ';
        out += row[i];
      }
      out += '\n';
    }
    out += "EOD\n";
  }
  // Side by side in a picture; one under the other in text, where the width is scarce.
  std::string layout = options.kind == picture_kind::text ? std::to_string(panels) + ",1"
                                                          : "1," + std::to_string(panels);
  out += "set multiplot layout " + layout + " title " + quoted(pic.title) + "\n";
  for (const panel& p : pic.panels) write_panel(out, p);
  out += "unset multiplot\n";
  return out;
}

}  // namespace plot
