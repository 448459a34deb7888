#include "plot_run/gnuplot_script.hpp"

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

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
  switch (t.end) {
    case run_end::completed:
      return "";
    case run_end::run_time_error:
      return "выполнение прервано ошибкой " + std::to_string(t.error_code);
    case run_end::interrupted:
      return "выполнение прервано клавишей Ctrl-C";
    case run_end::cut_short:
      return "транскрипт обрывается до конца работы программы";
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

// The note of a phase panel whose harmonics `left_out` have no phase drawn.
std::string without_phase(const std::string& index, const std::string& left_out,
                          const std::string& amplitude) {
  if (left_out.empty()) return "";
  return "\nбез фазы при " + index + " = " + left_out + ": там " + amplitude + " = 0.000";
}

struct picture {
  std::string title;
  std::vector<block> blocks;
  std::vector<panel> panels;
};

picture synthesis_picture(const record& t) {
  picture pic;
  bool phases = t.source == program::series_synth_phase;
  pic.title = phases ? "series_synth_phase: сигнал по амплитудам и фазам гармоник"
                     : "series_synth: сигнал по коэффициентам ряда Фурье";
  pic.blocks.reserve(2);
  pic.blocks.push_back(from_series("$Y", t.find("Y")));
  // One row per harmonic: K, A(K), and B(K) or Q(K); A0 at K = 0 with 0 beside it.
  block& c = pic.blocks.emplace_back(block{"$C", {}});
  const series* a = t.find("A");
  const series* second = t.find(phases ? "Q" : "B");
  if (a != nullptr) {
    // Both series run K = 1, 2, ... in the order of the dialogue, so they are walked together.
    std::size_t j = 0;
    for (const point& p : a->points) {
      if (p.x == "0") {
        add_row(c, {p.x, p.y, "0"});
      } else if (second != nullptr && j < second->points.size() && second->points[j].x == p.x) {
        add_row(c, {p.x, p.y, second->points[j++].y});
      }
    }
  }
  pic.panels.push_back(panel{"Сигнал Y(T)", "T, с", "Y(T)", &pic.blocks[0], look::line, "2", {}});
  pic.panels.push_back(panel{
      "Линейчатый спектр",
      "номер гармоники K",
      phases ? "амплитуда |A(K)|; при K = 0: A0/2" : "амплитуда √(A(K)² + B(K)²); при K = 0: A0/2",
      &pic.blocks[1],
      look::stems,
      phases ? "($1 == 0 ? $2 / 2 : abs($2))" : "($1 == 0 ? $2 / 2 : sqrt($2 ** 2 + $3 ** 2))",
      {}});
  return pic;
}

picture fft_picture(const record& t) {
  picture pic;
  pic.title = "fft_demo: быстрое преобразование Фурье прямоугольного импульса";
  pic.blocks.reserve(3);
  pic.blocks.push_back(from_series("$MG", t.find("MG")));
  std::string left_out;
  pic.blocks.push_back(phases_of("$QD", t.find("QD"), t.find("MG"), left_out));
  pic.blocks.push_back(from_series("$X", t.find("X_inverse")));
  pic.panels.push_back(
      panel{"Прямое преобразование: модуль MG", "K", "MG", &pic.blocks[0], look::stems, "2", {}});
  pic.panels.push_back(panel{"Прямое преобразование: фаза QD" + without_phase("K", left_out, "MG"),
                             "K",
                             "QD, градусы",
                             &pic.blocks[1],
                             look::stems,
                             "2",
                             {}});
  pic.panels.push_back(panel{"Обратное преобразование: восстановленные отсчеты X",
                             "K",
                             "X",
                             &pic.blocks[2],
                             look::stems,
                             "2",
                             {}});
  return pic;
}

picture pulse_picture(const record& t) {
  picture pic;
  pic.title = "pulse_harmonics: гармоники периодической последовательности импульсов";
  std::string kg = single(t, "KG");
  if (!kg.empty()) pic.title += "\nкоэффициент гармоник KG = " + kg;
  pic.blocks.reserve(2);
  pic.blocks.push_back(from_series("$M", t.find("M")));
  std::string left_out;
  pic.blocks.push_back(phases_of("$QD", t.find("QD"), t.find("M"), left_out));
  pic.panels.push_back(panel{"Амплитуды M0..M5 (M0: постоянная составляющая)",
                             "номер гармоники",
                             "M",
                             &pic.blocks[0],
                             look::stems,
                             "2",
                             {}});
  pic.panels.push_back(panel{"Фазовые сдвиги QD1..QD5" + without_phase("K", left_out, "M"),
                             "номер гармоники",
                             "QD, градусы",
                             &pic.blocks[1],
                             look::stems,
                             "2",
                             {}});
  return pic;
}

picture sampled_picture(const record& t) {
  picture pic;
  pic.title = "sampled_spectrum: спектр дискретизированного импульса";
  pic.blocks.push_back(with_shown("$S", t.find("S")));
  std::string f = single(t, "F");
  pic.panels.push_back(
      panel{f.empty() ? "Амплитуда спектра" : "Амплитуда спектра при частоте F = " + f + " Гц",
            "интерполяция отсчетов Y(T)",
            "S",
            &pic.blocks[0],
            look::bars,
            "2",
            {"set xrange [-0.6:2.6]",
             "set xtics (" + quoted("S0: решетчатая") + " 0, " + quoted("S1: ступенчатая") +
                 " 1, " + quoted("S2: кусочно-линейная") + " 2)",
             "set boxwidth 0.6", "set style fill solid 0.5 border"}});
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
  picture pic;
  switch (t.source) {
    case program::series_synth:
    case program::series_synth_phase:
      pic = synthesis_picture(t);
      break;
    case program::fft_demo:
      pic = fft_picture(t);
      break;
    case program::pulse_harmonics:
      pic = pulse_picture(t);
      break;
    case program::sampled_spectrum:
      pic = sampled_picture(t);
      break;
  }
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
