#include "plot_run/record.hpp"

#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "console_io/messages.hpp"
#include "console_io/number_syntax.hpp"
#include "console_io/number_text.hpp"

using console_io::N_;

namespace plot {

namespace {

bool same_bits(console_io::real48 a, console_io::real48 b) noexcept {
  return a.is_zero() ? b.is_zero() : a.word() == b.word();
}

// The digits as the line showed them, without the blank that the scientific form keeps in
// front of a positive value for its sign.
std::string shown(const console_io::shown_value& v) {
  const console_io::item_text item = console_io::real_text(v.value, v.width, v.decimals);
  std::string_view text = item.view();
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return std::string(text);
}

// The fields of one CSV line, split at its commas.
std::vector<std::string_view> cells(std::string_view line) {
  std::vector<std::string_view> out;
  for (;;) {
    std::size_t comma = line.find(',');
    out.push_back(line.substr(0, comma));
    if (comma == std::string_view::npos) return out;
    line.remove_prefix(comma + 1);
  }
}

bool is_series_name(std::string_view s) noexcept {
  if (s.empty() || s.size() > 16) return false;
  for (char c : s) {
    bool ok =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

// A number of the CSV: what shortest_decimal writes, read back exactly as parse_real reads it.
bool is_value(std::string_view s) noexcept {
  return !s.empty() && s.size() <= 32 && console_io::parse_real(s).has_value();
}

// Digits as a line showed them: a sign, digits, a point, an exponent; nothing else.
bool is_shown(std::string_view s) noexcept {
  if (s.size() > 32) return false;
  for (char c : s) {
    bool ok = (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'E';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

std::string_view program_name(program p) noexcept {
  return program_names[static_cast<std::size_t>(p)];
}

std::optional<program> program_by_name(std::string_view name) noexcept {
  for (std::size_t i = 0; i < program_count; ++i) {
    if (program_names[i] == name) return static_cast<program>(i);
  }
  return std::nullopt;
}

const series* record::find(std::string_view name) const noexcept {
  for (const series& s : all) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

series& record::named(std::string_view name) {
  for (series& s : all) {
    if (s.name == name) return s;
  }
  return all.emplace_back(series{std::string(name), {}});
}

void set_end(record& r, int status) noexcept {
  if (status == 0) {
    r.end = run_end::completed;
  } else if (status == 255) {
    r.end = run_end::interrupted;
  } else if (status >= 106 && status <= 207) {
    r.end = run_end::run_time_error;
    r.error_code = status;
  } else {  // its output could not be written
    r.end = run_end::cut_short;
  }
}

// What strtod reads from a decimal of ours (from_chars reads the same, and faster). The web
// build's C++ library converts no floating point with from_chars and to_chars; its C library's
// strtod and snprintf convert exactly, in the "C" locale that the page's programs never leave.
double strtod_reading(const std::string& decimal) {
#if defined(__EMSCRIPTEN__)
  return std::strtod(decimal.c_str(), nullptr);
#else
  double value = 0;
  std::from_chars(decimal.data(), decimal.data() + decimal.size(), value);
  return value;
#endif
}

// The p significant digits of d, correctly rounded, written plainly ("1000", "0.00001") when
// the exponent is small, else as "d.ddde-39".
std::string decimal_of(double d, int p) {
  std::array<char, 48> text{};
#if defined(__EMSCRIPTEN__)
  const int size = std::snprintf(text.data(), text.size(), "%.*e", p - 1, d);
  std::string_view e_form(text.data(), static_cast<std::size_t>(size));
#else
  auto [end, ec] = std::to_chars(text.data(), text.data() + text.size(), d,
                                 std::chars_format::scientific, p - 1);
  std::string_view e_form(text.data(), static_cast<std::size_t>(end - text.data()));
#endif
  std::size_t e = e_form.find('e');
  int exponent = 0;
  std::string_view exponent_text = e_form.substr(e + 1);
  if (!exponent_text.empty() && exponent_text.front() == '+') exponent_text.remove_prefix(1);
  std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);
  std::string digits;
  for (char c : e_form.substr(0, e)) {
    if (c >= '0' && c <= '9') digits += c;
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const auto count = static_cast<int>(digits.size());
  std::string out;
  if (d < 0) out.push_back('-');
  if (exponent >= -5 && exponent < 15) {
    if (exponent < 0) {
      out.append("0.").append(static_cast<std::size_t>(-exponent - 1), '0').append(digits);
    } else if (count <= exponent + 1) {
      out.append(digits).append(static_cast<std::size_t>(exponent + 1 - count), '0');
    } else {
      const auto whole = static_cast<std::size_t>(exponent + 1);
      out.append(digits, 0, whole).append(1, '.').append(digits, whole);
    }
    return out;
  }
  out.append(digits, 0, 1);
  if (count > 1) out.append(1, '.').append(digits, 1);
  return out.append(1, 'e').append(std::to_string(exponent));
}

std::string shortest_decimal(console_io::real48 v) {
  // Every real48 is exactly a double (40 significant bits against 53), so the digits are those
  // of its exact value rounded to p places; p grows until parse_real reads them back. parse_real
  // forms its value by real48 operations, not always the nearest: near the ends of the range a
  // few values need more digits than 40 bits would.
  //
  // The digits must read back by strtod too (the reading of spreadsheets and gnuplot: the
  // nearest double, whose nearest real48 must be v). Where parse_real is off by a unit, no
  // number of digits satisfies both; parse_real then decides. A few values parse_real reads
  // from no decimal at all: they are written with the 17 digits of their double, which strtod
  // reads exactly.
  //
  // 40 bits need 12 or 13 digits, and nearly every value reads back from 12 and no fewer: 12
  // is tried first, then fewer while they read back (0.25 needs 2). Where 12 do not serve, every
  // count from 1 to 17 is tried in turn.
  if (v.is_zero()) return "0";
  const double d = v.to_double();
  auto by_parse_real = [&v](const std::string& candidate) {
    std::optional<console_io::real48> back = console_io::parse_real(candidate);
    return back && same_bits(*back, v);
  };
  auto by_both = [&](const std::string& candidate) {
    return by_parse_real(candidate) &&
           same_bits(console_io::real48::nearest(strtod_reading(candidate)), v);
  };
  constexpr int usual = 12;
  std::string best = decimal_of(d, usual);
  if (by_both(best)) {
    for (int p = usual - 1; p >= 1; --p) {
      std::string shorter = decimal_of(d, p);
      if (!by_both(shorter)) break;
      best = std::move(shorter);
    }
    return best;
  }
  std::string first_of_ours;
  for (int p = 1; p <= 17; ++p) {
    std::string candidate = decimal_of(d, p);
    if (!by_parse_real(candidate)) continue;
    if (by_both(candidate)) return candidate;
    if (first_of_ours.empty()) first_of_ours = candidate;
  }
  return first_of_ours.empty() ? decimal_of(d, 17) : first_of_ours;
}

point to_point(const console_io::recorded_value& v) {
  point p;
  if (v.has_x) p.x = shortest_decimal(v.x.value);
  p.y = shortest_decimal(v.y.value);
  if (!v.typed) {
    if (v.has_x) p.x_shown = shown(v.x);
    p.y_shown = shown(v.y);
  }
  return p;
}

std::string csv_row(std::string_view series_name, const point& p) {
  // Names and values never hold a comma, a quote or a line end (read_csv lets only names and
  // numbers through), so no field needs quoting.
  std::string out(series_name);
  out += ',';
  out += p.x;
  out += ',';
  out += p.y;
  out += ',';
  out += p.x_shown;
  out += ',';
  out += p.y_shown;
  out += '\n';
  return out;
}

std::string csv_text(const record& r) {
  std::string out(csv_header);
  for (const series& s : r.all) {
    for (const point& p : s.points) out += csv_row(s.name, p);
  }
  return out;
}

bool read_csv(std::string_view text, record& into, std::string& error) {
  std::size_t number = 0;
  // `why`: the English text of the rest of the message, "{}" where the header goes.
  auto wrong = [&](const char* why) {
    error = console_io::message(
        N_("line {} of the CSV {}"),
        {std::to_string(number),
         console_io::message(why, {csv_header.substr(0, csv_header.size() - 1)})});
    return false;
  };
  bool header = false;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    if (end == std::string_view::npos) {
      ++number;
      return wrong(N_("has no line end (the CSV is cut short)"));
    }
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++number;
    if (!header) {
      if (std::string(line) + "\n" != csv_header) {
        return wrong(N_("is not the header {}"));
      }
      header = true;
      continue;
    }
    std::vector<std::string_view> c = cells(line);
    if (c.size() != 5) return wrong(N_("does not have five fields"));
    if (!is_series_name(c[0])) return wrong(N_("does not begin with the name of a series"));
    if (!(c[1].empty() || is_value(c[1])) || !is_value(c[2])) {
      return wrong(N_("holds no number where x or y stands"));
    }
    if (!is_shown(c[3]) || !is_shown(c[4])) return wrong(N_("holds more than digits as shown"));
    into.named(c[0]).points.push_back(
        point{std::string(c[1]), std::string(c[2]), std::string(c[3]), std::string(c[4])});
  }
  if (!header) {
    number = 1;
    return wrong(N_("is missing: the CSV is empty"));
  }
  return true;
}

void reduction::into(record& r) const {
  if (reduced()) r.reduced = true;
  each([&r](const std::string& name, const point& p) { r.named(name).points.push_back(p); });
}

record reduced(const record& r, std::size_t columns) {
  reduction kept(columns);
  for (const series& s : r.all) {
    for (const point& p : s.points) kept.add(s.name, p, strtod_reading(p.y));
  }
  record out = r;
  out.all.clear();
  kept.into(out);
  return out;
}

}  // namespace plot
