#include "plot_run/transcript.hpp"

#include <array>
#include <charconv>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>

#include "console_io/cp866.hpp"
#include "console_io/encoding.hpp"
#include "console_io/number_syntax.hpp"

namespace plot {

using namespace console_io::literals;

namespace {

// The sets tried in turn when none is given: the console's own ones.
constexpr std::array<const char*, 5> known_charsets = {"UTF-8", "CP866", "KOI8-R", "CP1251",
                                                       "ISO-8859-5"};

bool is_digit(char c) noexcept {
  return c >= '0' && c <= '9';
}

// Advances over one or more digits; false when there is none.
bool digits(std::string_view s, std::size_t& i) noexcept {
  std::size_t start = i;
  while (i < s.size() && is_digit(s[i])) ++i;
  return i != start;
}

bool is_separator(char c) noexcept {
  return static_cast<unsigned char>(c) <= 32;
}

std::string_view trim_left(std::string_view s) noexcept {
  while (!s.empty() && is_separator(s.front())) s.remove_prefix(1);
  return s;
}

// A transcript as a list of screen lines in code page 866.
struct screen {
  std::vector<std::string> lines;
  bool cut = false;  // the last line had no line end, so it was left out
};

// What a line holds once the terminal has shown it: a backspace moves the cursor back and the
// next character overwrites, a CR returns to the start (the line editor erases with "\b \b").
std::string as_shown(std::string_view raw) {
  std::string line;
  std::size_t column = 0;
  for (char c : raw) {
    if (c == '\b') {
      if (column != 0) --column;
    } else if (c == '\r') {
      column = 0;
    } else {
      if (column < line.size()) {
        line[column] = c;
      } else {
        line += c;
      }
      ++column;
    }
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

screen split_lines(std::string_view cp866_text) {
  screen s;
  while (!cp866_text.empty()) {
    std::size_t end = cp866_text.find('\n');
    if (end == std::string_view::npos) {
      s.cut = true;
      break;
    }
    s.lines.push_back(as_shown(cp866_text.substr(0, end)));
    cp866_text.remove_prefix(end + 1);
  }
  return s;
}

// The bytes in CP866, or nothing when they are not text of that set: a sequence that is no
// written form of a CP866 character, or one left incomplete at the end.
std::optional<std::string> to_cp866(std::string_view bytes,
                                    const console_io::terminal_charset& charset) {
  std::string out;
  out.reserve(bytes.size());
  console_io::input_decoder decoder(charset);
  for (char c : bytes) {
    auto byte = static_cast<std::uint8_t>(c);
    if (byte < 0x80) {
      if (decoder.incomplete()) return std::nullopt;
      out += c;
      continue;
    }
    if (std::optional<std::uint8_t> ch = decoder.feed(byte)) {
      out += static_cast<char>(*ch);
    } else if (!decoder.incomplete()) {
      return std::nullopt;
    }
  }
  if (decoder.incomplete()) return std::nullopt;
  return out;
}

std::optional<console_io::terminal_charset> charset_named(const std::string& name) {
  std::string upper;
  for (char c : name) {
    if (c != '-' && c != '_') upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  }
  if (upper == "UTF8") return console_io::terminal_charset::utf8();
  if (upper == "CP866" || upper == "IBM866" || upper == "866") {
    return console_io::terminal_charset::cp866();
  }
  return console_io::terminal_charset::by_iconv(name.c_str());
}

// The annotated form of the golden files: the "#" lines go, "> text" is the typed line "text".
struct annotated {
  std::string bytes;  // the screen, each line ended by CR LF
  std::optional<program> named;
};

std::optional<annotated> unannotate(std::string_view bytes) {
  if (bytes.empty() || bytes.front() != '#') return std::nullopt;
  annotated a;
  while (!bytes.empty()) {
    std::size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.starts_with("#")) {
      constexpr std::string_view header = "# program:";
      if (line.starts_with(header)) {
        std::string_view name = trim_left(line.substr(header.size()));
        while (!name.empty() && is_separator(name.back())) name.remove_suffix(1);
        a.named = program_by_name(name);
      }
      continue;
    }
    if (line.starts_with("> ")) {
      line.remove_prefix(2);
    } else if (line.starts_with(">")) {
      line.remove_prefix(1);
    }
    a.bytes.append(line);
    a.bytes.append("\r\n");
  }
  return a;
}

// "Runtime error 205 at 0001:2FA0." anywhere in the line (it begins where the cursor stood);
// "?" stands for a digit of the place in the annotated form.
std::optional<int> run_time_error(std::string_view line) noexcept {
  constexpr std::string_view head = "Runtime error ";
  std::size_t at = line.find(head);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = line.substr(at + head.size());
  auto place_digit = [](char c) { return is_digit(c) || (c >= 'A' && c <= 'F') || c == '?'; };
  if (rest.size() != 17 || !is_digit(rest[0]) || !is_digit(rest[1]) || !is_digit(rest[2]) ||
      rest.substr(3, 4) != " at " || rest[11] != ':' || rest[16] != '.') {
    return std::nullopt;
  }
  for (std::size_t i : {7u, 8u, 9u, 10u, 12u, 13u, 14u, 15u}) {
    if (!place_digit(rest[i])) return std::nullopt;
  }
  return (rest[0] - '0') * 100 + (rest[1] - '0') * 10 + (rest[2] - '0');
}

// The interrupt key shows "^C" and a line end, behind whatever the line held.
bool interrupted(std::string_view line) noexcept {
  return line.ends_with("^C");
}

// The value fields of a report line: each label is followed by blanks and a number, and the
// next label follows the number at once; the last number ends the line.
std::optional<std::vector<std::string>> fields(std::string_view line,
                                               std::initializer_list<std::string_view> labels) {
  std::vector<std::string> values;
  for (std::string_view label : labels) {
    if (!line.starts_with(label)) return std::nullopt;
    line = trim_left(line.substr(label.size()));
    std::size_t size = 0;
    while (size < line.size() && !is_separator(line[size])) ++size;
    std::string_view value = line.substr(0, size);
    if (!is_printed_number(value)) return std::nullopt;
    values.emplace_back(value);
    line.remove_prefix(size);
  }
  if (!line.empty()) return std::nullopt;
  return values;
}

// A text of the programs as a string. (Constructing std::string straight from a consteval
// literal crashes clang 14.)
std::string as_string(std::string_view cp866_text) {
  return std::string(cp866_text);
}

std::string decimal(int n) {
  return std::to_string(n);
}

// The reading of one transcript, line by line, into a transcript record.
class reader {
 public:
  reader(const screen& s, transcript& t) : lines_(s.lines), cut_(s.cut), t_(t) {}

  bool at_end() const noexcept { return i_ == lines_.size(); }
  std::size_t line_number() const noexcept { return i_ + 1; }
  const std::string& line() const { return lines_[i_]; }
  const std::string& line_after() const {
    static const std::string none;
    return i_ + 1 < lines_.size() ? lines_[i_ + 1] : none;
  }
  void next() noexcept { ++i_; }

  // How the run ended, when this line tells it: true after a run-time error line or "^C".
  bool ending_here() {
    if (std::optional<int> code = run_time_error(line())) {
      t_.end = run_end::run_time_error;
      t_.error_code = *code;
      return true;
    }
    if (interrupted(line())) {
      t_.end = run_end::interrupted;
      return true;
    }
    return false;
  }

  // The transcript stops before the program's last line.
  void stops_early() noexcept { t_.end = run_end::cut_short; }
  // The last line had no line end, so the run went on beyond what is here.
  void note_cut() noexcept {
    if (cut_ && t_.end == run_end::completed) t_.end = run_end::cut_short;
  }

  series& named(std::string_view name) {
    for (series& s : t_.all) {
      if (s.name == name) return s;
    }
    return t_.all.emplace_back(series{std::string(name), {}});
  }
  void add(std::string_view name, std::string x, std::string y) {
    named(name).points.push_back(point{x, y, x, y});
  }

  transcript& result() noexcept { return t_; }

 private:
  const std::vector<std::string>& lines_;
  bool cut_;
  std::size_t i_ = 0;
  transcript& t_;
};

struct failure {
  std::string why;
};

// One line of a fixed report: the label in front of its value, and where the value goes.
struct report_line {
  std::string label;  // CP866
  std::string series;
  std::string x;
};

// A report of fixed lines in fixed order: stops at its end, at the end of the run, or at the
// end of the transcript; anything after the report (the line typed at the final wait) is left.
std::optional<failure> read_report(reader& r, program p, const std::vector<report_line>& report) {
  for (const report_line& expected : report) {
    if (r.at_end()) {
      r.stops_early();
      return std::nullopt;
    }
    if (r.ending_here()) return std::nullopt;
    std::optional<std::vector<std::string>> v = fields(r.line(), {expected.label});
    if (!v) {
      return failure{"line " + decimal(static_cast<int>(r.line_number())) + " is not what " +
                     std::string(program_name(p)) + " prints there"};
    }
    r.add(expected.series, expected.x, (*v)[0]);
    r.next();
  }
  return std::nullopt;
}

// A report line whose label is `text` followed by `tail` ("амплитуда M" and "1=").
report_line line(std::string_view text, const std::string& tail, std::string series,
                 std::string x) {
  return report_line{std::string(text) + tail, std::move(series), std::move(x)};
}

std::optional<failure> read_pulse_harmonics(reader& r) {
  std::vector<report_line> report = {
      line("постоянная составляющая M0="_cp866, "", "M", "0"),
      line("спектральная плотность на нулевой частоте S0="_cp866, "", "S", "0")};
  for (int k = 1; k <= 5; ++k) {
    std::string n = decimal(k);
    report.push_back(line("амплитуда M"_cp866, n + "=", "M", n));
    report.push_back(line("спектральная плотность S"_cp866, n + "=", "S", n));
    report.push_back(line("фазовый сдвиг в радианах Q"_cp866, n + "=", "Q", n));
    report.push_back(line("фазовый сдвиг в градусах QD"_cp866, n + "=", "QD", n));
  }
  report.push_back(line("коэффициент гармоник KG="_cp866, "", "KG", ""));
  report.push_back(line("значение YT(T)="_cp866, "", "YT", ""));
  return read_report(r, program::pulse_harmonics, report);
}

std::optional<failure> read_sampled_spectrum(reader& r) {
  const std::vector<report_line> report = {
      line("число интервалов разбиения N="_cp866, "", "N", ""),
      line("номер первого ненулевого отчета N1="_cp866, "", "N1", ""),
      line("номер последнего ненулевого отчета M="_cp866, "", "M", ""),
      line("шаг дискретизации в секундах T="_cp866, "", "T", ""),
      line("частота в герцах F="_cp866, "", "F", ""),
      line("амплитуда при решетчатой Y(T) S0="_cp866, "", "S", "0"),
      line("амплитуда при ступенчатой Y(T) S1="_cp866, "", "S", "1"),
      line("амплитуда при кусочно-линейной Y(T) S2="_cp866, "", "S", "2"),
      line("фазовый угол в радианах FI="_cp866, "", "FI", ""),
      line("фазовый угол в градусах FID="_cp866, "", "FID", "")};
  return read_report(r, program::sampled_spectrum, report);
}

std::optional<failure> read_fft_demo(reader& r) {
  auto wrong = [&r] {
    return failure{"line " + decimal(static_cast<int>(r.line_number())) +
                   " is not what fft_demo prints there"};
  };
  // One table: its heading, then `count` value lines, each with an MG/QD line behind it in the
  // forward table. False when the run or the transcript ends inside it.
  auto table = [&](std::string_view heading, int count, bool forward,
                   std::optional<failure>& failed) {
    if (r.at_end()) {
      r.stops_early();
      return false;
    }
    if (r.ending_here()) return false;
    if (r.line() != heading) {
      failed = wrong();
      return false;
    }
    r.next();
    for (int k = 1; k <= count; ++k) {
      if (r.at_end()) {
        r.stops_early();
        return false;
      }
      if (r.ending_here()) return false;
      auto v = fields(r.line(), {"K=", " X=", " Y="});
      if (!v || (*v)[0] != decimal(k)) {
        failed = wrong();
        return false;
      }
      r.add(forward ? "X" : "X_inverse", (*v)[0], (*v)[1]);
      r.add(forward ? "Y" : "Y_inverse", (*v)[0], (*v)[2]);
      std::string K = (*v)[0];
      r.next();
      if (!forward) continue;
      if (r.at_end()) {
        r.stops_early();
        return false;
      }
      if (r.ending_here()) return false;
      auto m = fields(r.line(), {"MG=", " QD="});
      if (!m) {
        failed = wrong();
        return false;
      }
      r.add("MG", K, (*m)[0]);
      r.add("QD", K, (*m)[1]);
      r.next();
    }
    return true;
  };
  std::optional<failure> failed;
  // Every series of the picture exists even when the run ends before it.
  for (const char* name : {"X", "Y", "MG", "QD", "X_inverse", "Y_inverse"}) r.named(name);
  if (table("результаты прямого быстрого преобразования фурье"_cp866, 6, true, failed)) {
    table("результаты обратного быстрого преобразования фурье"_cp866, 10, false, failed);
  }
  return failed;
}

// The synthesis dialogue: the prompts in their order, each followed by the echo of the line
// typed for it, then one Y(T) line per instant.
class dialogue {
 public:
  dialogue(reader& r, std::optional<program> expected) : r_(r), expected_(expected) {}

  std::optional<failure> read() {
    std::optional<failure> f = read_dialogue();
    r_.result().source = phases_ ? program::series_synth_phase : program::series_synth;
    if (phases_) r_.named("B").name = "Q";
    return f;
  }

 private:
  std::optional<failure> read_dialogue() {
    for (const char* name : {"Y", "A", "B", "F", "DT", "T0", "TM"}) r_.named(name);
    const std::string prompt_a = as_string("введите A"_cp866);
    const std::string prompt_b = as_string("введите B"_cp866);
    const std::string prompt_q = as_string("введите фазу в радианах Q"_cp866);
    const std::string prompt_f = as_string("введите частоту F"_cp866);

    if (!prompt(as_string("введите число гармоник"_cp866))) return failed_;
    std::optional<std::string> n = answer(true, {prompt_a + "0"});
    if (!n) return failed_;
    // The program keeps the low 16 bits of the integer typed.
    auto harmonics = static_cast<std::int16_t>(*console_io::parse_int(*n));
    if (!prompt(prompt_a + "0")) return failed_;
    std::string after_a0 = harmonics >= 1 ? prompt_a + "1" : prompt_f;
    if (!value("A", "0", {after_a0})) return failed_;

    phases_ = expected_ == program::series_synth_phase;
    r_.result().twin_alike = harmonics < 1 && !expected_;
    for (int k = 1; k <= harmonics; ++k) {
      std::string n_k = decimal(k);
      if (!prompt(prompt_a + n_k)) return failed_;
      if (k == 1) {
        if (!value("A", n_k, {prompt_b + n_k, prompt_q + n_k})) return failed_;
        // The second prompt of the first harmonic tells the two programs apart.
        if (!r_.at_end() && r_.line() == prompt_q + "1") {
          phases_ = true;
        } else if (!r_.at_end() && r_.line() == prompt_b + "1") {
          phases_ = false;
        }
        if (expected_ && phases_ != (*expected_ == program::series_synth_phase)) {
          return failure{"line " + decimal(static_cast<int>(r_.line_number())) + " is not what " +
                         std::string(program_name(*expected_)) + " prints there"};
        }
      } else if (!value("A", n_k, {(phases_ ? prompt_q : prompt_b) + n_k})) {
        return failed_;
      }
      std::string next = k < harmonics ? prompt_a + decimal(k + 1) : prompt_f;
      if (!prompt((phases_ ? prompt_q : prompt_b) + n_k)) return failed_;
      if (!value("B", n_k, {next})) return failed_;
    }

    const std::string dt = as_string("введите шаг выдачи сигнала по времени DT"_cp866);
    const std::string t0 = as_string("введите начальное время T0"_cp866);
    const std::string tm = as_string("введите максимальное время TM"_cp866);
    if (!prompt(prompt_f) || !value("F", "", {dt})) return failed_;
    if (!prompt(dt) || !value("DT", "", {t0})) return failed_;
    if (!prompt(t0) || !value("T0", "", {tm})) return failed_;
    if (!prompt(tm) || !value("TM", "", {})) return failed_;
    return signal();
  }

  // The prompt line `text`; false when the run or the transcript ends before it, or when
  // another line stands there (failed_ is set then).
  bool prompt(const std::string& text) {
    if (r_.at_end()) {
      r_.stops_early();
      return false;
    }
    if (r_.ending_here()) return false;
    if (r_.line() != text) {
      failed_ = mismatch();
      return false;
    }
    r_.next();
    return true;
  }

  failure mismatch() const {
    std::string who = expected_ ? std::string(program_name(*expected_)) : "series_synth";
    return failure{"line " + decimal(static_cast<int>(r_.line_number())) + " is not what " + who +
                   " prints there"};
  }

  // The token that a read takes from the typed lines behind a prompt: blank lines are Enter on
  // an empty line and are passed over. When the input had ended, nothing was typed, no line is
  // echoed and the read gave 0: the next prompt (one of `next`, or a Y line when `next` is
  // empty) follows at once. Nothing when the run or the transcript ends here.
  std::optional<std::string> answer(bool integer, std::vector<std::string> next) {
    for (;;) {
      if (r_.at_end()) {
        r_.stops_early();
        return std::nullopt;
      }
      if (r_.ending_here()) return std::nullopt;
      const std::string& line = r_.line();
      bool next_line_follows = false;
      for (const std::string& p : next) next_line_follows = next_line_follows || line == p;
      if (next.empty()) next_line_follows = signal_line(line).has_value();
      // A typed line can read like the next prompt only when it is malformed, and then the
      // run-time error line stands right behind it.
      if (next_line_follows && !run_time_error(r_.line_after())) return std::string("0");
      r_.next();
      std::string_view token = trim_left(line);
      std::size_t size = 0;
      std::size_t limit = integer ? console_io::int_token_limit : console_io::real_token_limit;
      while (size < token.size() && size < limit && !is_separator(token[size])) ++size;
      token = token.substr(0, size);
      if (token.empty()) continue;
      std::optional<std::string> value;
      if (integer) {
        if (console_io::parse_int(token)) value = std::string(token);
      } else {
        value = typed_real(token);
      }
      if (value) return value;
      // A malformed number ends the run with error 106 on the next line.
      if (!r_.at_end() && r_.ending_here() && r_.result().end == run_end::run_time_error) {
        return std::nullopt;
      }
      failed_ = failure{"line " + decimal(static_cast<int>(r_.line_number() - 1)) +
                        " holds no number and no run-time error follows it"};
      return std::nullopt;
    }
  }

  bool value(std::string_view name, std::string x, std::vector<std::string> next) {
    std::optional<std::string> v = answer(false, std::move(next));
    if (!v) return false;
    r_.add(name, std::move(x), std::move(*v));
    return true;
  }

  // "Y(0.100)=  1.06103": the instant and the value.
  static std::optional<std::pair<std::string, std::string>> signal_line(std::string_view line) {
    if (!line.starts_with("Y(")) return std::nullopt;
    std::size_t close = line.find(")=");
    if (close == std::string_view::npos) return std::nullopt;
    std::string_view t = line.substr(2, close - 2);
    std::string_view y = trim_left(line.substr(close + 2));
    if (!is_printed_number(t) || !is_printed_number(y)) return std::nullopt;
    return std::pair{std::string(t), std::string(y)};
  }

  std::optional<failure> signal() {
    const std::string notice = as_string("шаг DT не увеличивает время: вывод остановлен"_cp866);
    bool any = false;
    while (!r_.at_end()) {
      if (r_.ending_here()) return std::nullopt;
      auto v = signal_line(r_.line());
      if (!v) {
        if (!any) return mismatch();
        // Either the notice of a step that does not advance the time, or the line typed at
        // the final wait: the report is over.
        if (r_.line() == notice) r_.next();
        return std::nullopt;
      }
      r_.add("Y", std::move(v->first), std::move(v->second));
      any = true;
      r_.next();
    }
    if (!any) r_.stops_early();
    return std::nullopt;
  }

  reader& r_;
  std::optional<program> expected_;
  std::optional<failure> failed_;
  bool phases_ = false;  // the second prompt of a harmonic asks for its phase
};

// The program whose first line this is; the two synthesis programs share theirs.
std::optional<program> first_line_of(std::string_view line) {
  if (line == "результаты прямого быстрого преобразования фурье"_cp866) return program::fft_demo;
  if (line.starts_with("постоянная составляющая M0="_cp866)) return program::pulse_harmonics;
  if (line.starts_with("число интервалов разбиения N="_cp866)) return program::sampled_spectrum;
  if (line == "введите число гармоник"_cp866) return program::series_synth;
  return std::nullopt;
}

bool same_family(program a, program b) noexcept {
  auto synthesis = [](program p) {
    return p == program::series_synth || p == program::series_synth_phase;
  };
  return a == b || (synthesis(a) && synthesis(b));
}

std::variant<transcript, failure> read_screen(const screen& s, program first,
                                              std::optional<program> expected) {
  transcript t;
  t.source = first;
  reader r(s, t);
  std::optional<failure> failed;
  switch (first) {
    case program::fft_demo:
      failed = read_fft_demo(r);
      break;
    case program::pulse_harmonics:
      failed = read_pulse_harmonics(r);
      break;
    case program::sampled_spectrum:
      failed = read_sampled_spectrum(r);
      break;
    case program::series_synth:
    case program::series_synth_phase:
      failed = dialogue(r, expected).read();
      break;
  }
  if (failed) return *failed;
  r.note_cut();
  return t;
}

const char* none_of_the_five =
    "not a transcript of fft_demo, pulse_harmonics, sampled_spectrum, series_synth or "
    "series_synth_phase";

}  // namespace

bool is_printed_number(std::string_view s) noexcept {
  std::size_t i = 0;
  if (i < s.size() && s[i] == '-') ++i;
  if (!digits(s, i)) return false;
  if (i < s.size() && s[i] == '.') {
    ++i;
    if (!digits(s, i)) return false;
  }
  if (i < s.size() && s[i] == 'E') {
    ++i;
    if (i == s.size() || (s[i] != '+' && s[i] != '-')) return false;
    ++i;
    if (!digits(s, i)) return false;
  }
  return i == s.size();
}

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

std::optional<std::string> typed_real(std::string_view token) {
  std::optional<console_io::real48> value = console_io::parse_real(token);
  if (!value) return std::nullopt;
  if (is_plain_decimal(token)) return std::string(token);
  // Every real48 is exactly a double, so the shortest decimal of the double is its value.
  std::array<char, 32> text{};
  auto [end, ec] = std::to_chars(text.data(), text.data() + text.size(), value->to_double());
  return std::string(text.data(), end);
}

read_result read_transcript(std::string_view bytes, const read_options& options) {
  std::optional<program> expected = options.expected;
  std::string unannotated;
  bool twin_named = false;
  if (std::optional<annotated> a = unannotate(bytes)) {
    unannotated = std::move(a->bytes);
    bytes = unannotated;
    if (!expected && a->named) {
      expected = a->named;
      twin_named = true;
    }
  }

  std::vector<std::string> tried;
  if (options.charset.empty()) {
    tried.assign(known_charsets.begin(), known_charsets.end());
  } else {
    tried.push_back(options.charset);
  }

  read_result result;
  bool any_charset = false;
  for (const std::string& name : tried) {
    std::optional<console_io::terminal_charset> charset = charset_named(name);
    if (!charset) continue;
    any_charset = true;
    std::optional<std::string> text = to_cp866(bytes, *charset);
    if (!text) continue;
    screen s = split_lines(*text);
    if (s.lines.empty()) continue;
    std::optional<program> first = first_line_of(s.lines.front());
    if (!first) continue;
    if (expected && !same_family(*first, *expected)) {
      result.error = std::string("not a transcript of ") + std::string(program_name(*expected));
      return result;
    }
    auto read = read_screen(s, *first, expected);
    if (auto* f = std::get_if<failure>(&read)) {
      result.error = f->why;
      return result;
    }
    transcript t = std::get<transcript>(std::move(read));
    t.charset = charset->name();
    if (twin_named) t.twin_alike = false;
    result.data = std::move(t);
    return result;
  }
  if (!any_charset) {
    result.error =
        "the character set " + options.charset + " is unknown or has no Cyrillic letters";
  } else if (bytes.empty()) {
    result.error = "empty, so " + std::string(none_of_the_five);
  } else {
    result.error = std::string(none_of_the_five) + ": its first line is none of theirs";
    if (!options.charset.empty()) result.error += " in " + options.charset;
  }
  return result;
}

std::string describe(const transcript& t) {
  std::string text(program_name(t.source));
  if (t.twin_alike) text += " (or series_synth_phase, which prints the same without harmonics)";
  text += " in " + t.charset + ":";
  const char* separator = " ";
  for (const series& s : t.all) {
    if (s.points.empty()) continue;
    text += separator + s.name + " " + std::to_string(s.points.size());
    if (separator[0] == ' ') text += s.points.size() == 1 ? " value" : " values";
    separator = ", ";
  }
  switch (t.end) {
    case run_end::completed:
      text += "; the run went to its end";
      break;
    case run_end::run_time_error:
      text += "; the run ended with run-time error " + std::to_string(t.error_code);
      break;
    case run_end::interrupted:
      text += "; the run was interrupted (^C)";
      break;
    case run_end::cut_short:
      text += "; the transcript stops before the run's end";
      break;
  }
  return text;
}

}  // namespace plot
