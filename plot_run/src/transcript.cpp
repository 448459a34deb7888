/*
 * Turns the bytes of a saved screen into runs of the five programs and holds each run against what
 * a replay printed. read_runs strips annotations and escape sequences, then tries one character
 * set after another until the text decodes whole and holds a line that begins a run. It cuts the
 * text there, and read_dialogue recovers the typed answers of the synthesis runs. compare takes
 * such a run with the replay's lines and finds how far they agree and how the run ended;
 * cut_to_shown shortens the replay's CSV to a given stretch of the screen. Lines are held in CP866
 * throughout and become UTF-8 only for messages.
 */
#include "plot_run/transcript.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "console_io/cp866.hpp"
#include "console_io/encoding.hpp"
#include "console_io/messages.hpp"

using console_io::N_;

namespace plot {

using namespace console_io::literals;

namespace {

// The sets tried in turn when none is given: the console's own ones.
constexpr std::array<const char*, 5> known_charsets = {"UTF-8", "CP866", "KOI8-R", "CP1251",
                                                       "ISO-8859-5"};

bool is_digit(char c) noexcept {
  return c >= '0' && c <= '9';
}

// The cast matters where char is signed: CP866 letters from 0x80 up would be negative there and
// count as blanks.
bool is_separator(char c) noexcept {
  return static_cast<unsigned char>(c) <= 32;
}

std::string_view trim_left(std::string_view s) noexcept {
  while (!s.empty() && is_separator(s.front())) s.remove_prefix(1);
  return s;
}

// Plays one line as a terminal row. Backspace and CR only move the column, and later characters
// overwrite what stands there: "abc", two backspaces and "X" give "aXc". Trailing spaces are
// dropped, so a character rubbed out with backspace, space, backspace leaves no trace.
std::string as_shown(std::string_view raw) {
  std::string line;
  std::size_t column = 0;
  for (char c : raw) {
    if (c == '\b') {
      if (column != 0) --column;
    } else if (c == '\r') {
      column = 0;
    } else {
      // The column never passes the end of the line, because it grows only after a character is
      // written; appending therefore always lands at the column.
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

// All or nothing: one byte that does not fit the set gives nullopt, which is how read_runs learns
// to go on to the next set.
std::optional<std::string> to_cp866(std::string_view bytes,
                                    const console_io::terminal_charset& charset) {
  std::string out;
  out.reserve(bytes.size());
  console_io::input_decoder decoder(charset);
  for (char c : bytes) {
    auto byte = static_cast<std::uint8_t>(c);
    if (byte < 0x80) {
      // An ASCII byte in the middle of a multibyte character shows that the text is not in this
      // set.
      if (decoder.incomplete()) return std::nullopt;
      out += c;
      continue;
    }
    if (std::optional<std::uint8_t> ch = decoder.feed(byte)) {
      out += static_cast<char>(*ch);
    } else if (!decoder.incomplete()) {
      // The byte gave no character and the decoder is not waiting for more, so the text cannot be
      // taken in this set.
      return std::nullopt;
    }
  }
  // Text that stops inside a character is refused as well.
  if (decoder.incomplete()) return std::nullopt;
  return out;
}

// Case, "-" and "_" do not count for the two built-in sets: "utf-8" and "UTF_8" both become
// "UTF8". Other names go to iconv as they were given.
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

// The code of a run-time error message, which may stand behind other text but must end the line.
// "Runtime error 200 at 0000:1234." gives 200.
std::optional<int> run_time_error(std::string_view line) noexcept {
  constexpr std::string_view head = "Runtime error ";
  std::size_t at = line.find(head);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = line.substr(at + head.size());
  auto place_digit = [](char c) { return is_digit(c) || (c >= 'A' && c <= 'F') || c == '?'; };
  // The 17 characters are three digits, " at ", four place digits, ":", four place digits and ".".
  // The size is tested first, so the fixed indexes here and below stay in range.
  if (rest.size() != 17 || !is_digit(rest[0]) || !is_digit(rest[1]) || !is_digit(rest[2]) ||
      rest.substr(3, 4) != " at " || rest[11] != ':' || rest[16] != '.') {
    return std::nullopt;
  }
  for (std::size_t i : {7u, 8u, 9u, 10u, 12u, 13u, 14u, 15u}) {
    if (!place_digit(rest[i])) return std::nullopt;
  }
  return (rest[0] - '0') * 100 + (rest[1] - '0') * 10 + (rest[2] - '0');
}

// The bytes without the terminal's control sequences (CSI "ESC [ ... final", OSC "ESC ] ...
// BEL", and two-character escapes): a typescript of a terminal holds them, a pipe never.
std::string without_escapes(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\x1b') {
      out += bytes[i];
      continue;
    }
    // An ESC that ends the text has nothing to introduce and is dropped.
    if (i + 1 >= bytes.size()) break;
    char kind = bytes[++i];
    // The scan stops one short of the final byte, the step after it lands on that byte, and the
    // for loop moves past it. In "ESC [ 1 m A" i goes from "[" to "1", then to "m", and only "A"
    // is kept.
    if (kind == '[') {
      while (i + 1 < bytes.size() && !(bytes[i + 1] >= 0x40 && bytes[i + 1] <= 0x7E)) ++i;
      ++i;  // the final byte
    } else if (kind == ']') {
      while (i + 1 < bytes.size() && bytes[i + 1] != '\a' && bytes[i + 1] != '\x1b') ++i;
      ++i;
    }
  }
  return out;
}

// The annotated form of the golden files: the "#" lines go, "> text" is the typed line "text".
struct annotated {
  std::string bytes;  // the screen, each line ended by CR LF
  // Stays empty when no "# program:" line is found.
  std::optional<program> named;
};

std::optional<annotated> unannotate(std::string_view bytes) {
  // Only text whose very first byte is "#" is taken as annotated; other text is left to the caller
  // unchanged.
  if (bytes.empty() || bytes.front() != '#') return std::nullopt;
  annotated a;
  while (!bytes.empty()) {
    std::size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    // A last line without LF is taken whole and still gets CR LF below, so annotated text never
    // counts as cut in the middle of a line.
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
    // At most one space goes with the ">", so further spaces that were typed stay; a lone ">" is
    // an empty typed line.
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

// The program whose first line this is; the two synthesis programs share theirs.
std::optional<program> first_line_of(std::string_view line) {
  // Whole lines are compared for equality; those that go on with a value after "=" are matched by
  // their beginning.
  if (line == "результаты прямого быстрого преобразования фурье"_cp866) return program::fft_demo;
  if (line.starts_with("постоянная составляющая M0="_cp866)) return program::pulse_harmonics;
  if (line.starts_with("число интервалов разбиения N="_cp866)) return program::sampled_spectrum;
  if (line == "введите число гармоник"_cp866) return program::series_synth;
  return std::nullopt;
}

// first_line_of names series_synth for both synthesis programs, so an expected series_synth_phase
// has to accept it.
bool same_family(program a, program b) noexcept {
  auto synthesis = [](program p) {
    return p == program::series_synth || p == program::series_synth_phase;
  };
  return a == b || (synthesis(a) && synthesis(b));
}

// The first line of a synthesis run is itself such a prompt, so the loop of read_dialogue starts
// on the run's first line.
bool is_prompt(std::string_view line) {
  return line.starts_with("введите"_cp866);
}

bool is_blank(std::string_view line) {
  return trim_left(line).empty();
}

bool is_signal_line(std::string_view line) {
  return line.starts_with("Y(");
}

// The interrupt key shows "^C" and a line end, behind whatever the line held.
bool interrupted(std::string_view line) noexcept {
  return line.ends_with("^C");
}

// The synthesis dialogue: each prompt, then the lines typed for it: blank ones (passed over by
// the read) and the one it took, unless the next prompt (or the signal) follows at once, when
// the input had ended.
void read_dialogue(run_text& run, std::optional<program> expected) {
  const std::vector<std::string>& lines = run.lines;
  std::size_t answers = 0;
  bool harmonics = false;
  bool phases = false;
  std::size_t i = 0;
  while (i < lines.size() && is_prompt(lines[i])) {
    // These two prompts tell the programs apart: A1 shows that there are harmonics, Q1 that phases
    // are asked for.
    if (lines[i] == "введите A1"_cp866) harmonics = true;
    if (lines[i] == "введите фазу в радианах Q1"_cp866) phases = true;
    ++i;
    if (i == lines.size()) break;
    if (is_prompt(lines[i]) || is_signal_line(lines[i])) {
      run.input_ended = true;
      break;
    }
    if (interrupted(lines[i]) || run_time_error(lines[i])) break;
    // Blank lines are kept in typed, so a replay can give the same input, but are not counted as
    // answers. The last line of a cut run is left out, since more of it may have followed.
    while (i < lines.size() && is_blank(lines[i]) && !(run.cut && i + 1 == lines.size())) {
      run.typed.push_back(lines[i++]);
    }
    // No whole answer is left: the run stops here or its last line is incomplete.
    if (i == lines.size() || (run.cut && i + 1 == lines.size())) break;
    if (is_prompt(lines[i]) || is_signal_line(lines[i])) {
      run.input_ended = true;
      break;
    }
    if (interrupted(lines[i]) || run_time_error(lines[i])) break;
    run.typed.push_back(lines[i++]);
    ++answers;
  }
  // The number of harmonics is read, not recorded.
  run.values_typed = answers > 0 ? answers - 1 : 0;
  // A Q1 prompt settles it; a run that stops earlier goes by the program expected.
  run.source = phases || expected == program::series_synth_phase ? program::series_synth_phase
                                                                 : program::series_synth;
  // Without an A1 prompt and without an expected program, the text fits both programs equally.
  run.twin_alike = !harmonics && !expected;
}

const char* none_of_the_five =
    N_("not a transcript of fft_demo, pulse_harmonics, sampled_spectrum, series_synth or "
       "series_synth_phase");

// Messages are in UTF-8, so a CP866 screen line has to pass through here before it is quoted in
// one.
std::string in_utf8(std::string_view cp866) {
  std::string out;
  console_io::terminal_charset::utf8().encode(cp866, out);
  return out;
}

std::string decimal(std::size_t n) {
  return std::to_string(n);
}

}  // namespace

// Splits at LF and sets cut when the last line has none: "a\nb" gives two lines and cut, "a\n"
// gives one line and no cut. Empty text gives no lines.
std::vector<std::string> screen_lines(std::string_view cp866_text, bool* cut) {
  std::vector<std::string> lines;
  if (cut != nullptr) *cut = false;
  while (!cp866_text.empty()) {
    std::size_t end = cp866_text.find('\n');
    if (end == std::string_view::npos) {
      lines.push_back(as_shown(cp866_text));
      if (cut != nullptr) *cut = true;
      break;
    }
    std::string_view line = cp866_text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(as_shown(line));
    cp866_text.remove_prefix(end + 1);
  }
  return lines;
}

// Gives either all the runs of the first character set that fits, or an error and no runs. A
// program given in the options outranks the one named in the annotations.
runs_found read_runs(std::string_view bytes, const read_options& options) {
  std::optional<program> expected = options.expected;
  std::string unannotated;
  bool twin_named = false;
  if (std::optional<annotated> a = unannotate(bytes)) {
    unannotated = std::move(a->bytes);
    // bytes now points into unannotated, which is declared outside this block so that it outlives
    // the view.
    bytes = unannotated;
    if (!expected && a->named) {
      expected = a->named;
      twin_named = true;
    }
  }
  const std::string plain = without_escapes(bytes);

  std::vector<std::string> tried;
  if (options.charset.empty()) {
    tried.assign(known_charsets.begin(), known_charsets.end());
  } else {
    tried.push_back(options.charset);
  }
  runs_found found;
  bool any_charset = false;
  for (const std::string& name : tried) {
    std::optional<console_io::terminal_charset> charset = charset_named(name);
    // An unknown name is passed over; any_charset later tells this case from text that holds no
    // run.
    if (!charset) continue;
    any_charset = true;
    std::optional<std::string> text = to_cp866(plain, *charset);
    if (!text) continue;
    bool cut = false;
    std::vector<std::string> lines = screen_lines(*text, &cut);
    // A typescript of script(1): its header and trailer are its own.
    std::size_t from = 0, to = lines.size();
    if (to > 0 && lines[0].starts_with("Script started on ")) from = 1;
    if (to > from && lines[to - 1].starts_with("Script done on ")) {
      --to;
      cut = false;
      // script(1) ends what was shown with a line end of its own before its trailer.
      if (to > from && lines[to - 1].empty()) --to;
    }
    std::vector<std::size_t> starts;
    for (std::size_t i = from; i < to; ++i) {
      // Lines before the first start belong to no run. Each run reaches to the next start, so
      // whatever follows the last run's output stays in that run's lines.
      if (first_line_of(lines[i])) starts.push_back(i);
    }
    // Single-byte sets can often decode each other's text into wrong letters, so decoding alone
    // proves little; a known first line decides.
    if (starts.empty()) continue;
    for (std::size_t k = 0; k < starts.size(); ++k) {
      std::size_t end = k + 1 < starts.size() ? starts[k + 1] : to;
      run_text run;
      run.charset = charset->name();
      // Counted from 1 over the whole decoded text, a typescript's header included, so that
      // messages can point to it.
      run.first_line = starts[k] + 1;
      run.lines.assign(lines.begin() + static_cast<long>(starts[k]),
                       lines.begin() + static_cast<long>(end));
      // Only a run that reaches the very end of the text can have an incomplete last line.
      run.cut = cut && end == lines.size();
      program first = *first_line_of(run.lines.front());
      // One run of another program rejects the whole transcript, including the runs already
      // collected.
      if (expected && !same_family(first, *expected)) {
        found.runs.clear();
        found.error = console_io::message(N_("the run at line {} is not one of {}"),
                                          {decimal(run.first_line), program_name(*expected)});
        return found;
      }
      run.source = first;
      if (first == program::series_synth) read_dialogue(run, expected);
      if (twin_named) run.twin_alike = false;
      found.runs.push_back(std::move(run));
    }
    return found;
  }
  // The default list holds UTF-8, which needs no iconv, so this case arises only for a set named
  // in the options.
  if (!any_charset) {
    found.error =
        console_io::message(N_("the character set {} is unknown or has no Cyrillic letters"),
                            {console_io::quoted(options.charset)});
  } else if (bytes.empty()) {
    found.error = console_io::message(N_("empty, so {}"), {console_io::message(none_of_the_five)});
  } else {
    found.error = console_io::message(N_("{}: no line of it begins a run of theirs"),
                                      {console_io::message(none_of_the_five)});
    if (!options.charset.empty()) {
      found.error += console_io::message(N_(" in {}"), {console_io::quoted(options.charset)});
    }
  }
  return found;
}

// Walks the shown lines against the replay's and stops at the first difference or at a recognised
// end. A last line that is interrupted, incomplete or a run-time error is not counted in
// lines_shown.
comparison compare(const run_text& run, const std::vector<std::string>& printed,
                   int printed_status) {
  comparison c;
  const std::vector<std::string>& shown = run.lines;
  const std::string who(program_name(run.source));
  // i counts from 0 within the run and first_line from 1 in the text, so their sum is the line
  // number in the text.
  auto differs = [&](std::size_t i, const std::string& why) {
    c.error = console_io::message(N_("line {} {}"), {decimal(run.first_line + i), why});
    return c;
  };
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const std::string& line = shown[i];
    const bool last = i + 1 == shown.size();
    // What stands before "^C" is not compared, as the key may have come in the middle of a line.
    if (last && interrupted(line)) {
      c.lines_shown = i;
      c.end = run_end::interrupted;
      return c;
    }
    if (std::optional<int> code = run_time_error(line)) {
      // The place differs from build to build: the number and what stood before it count.
      std::size_t at = line.find("Runtime error ");
      // "Runtime error " has 14 characters and the code 3, so the first at + 17 characters run up
      // to the code and leave the place out.
      if (i >= printed.size() || !printed[i].starts_with(line.substr(0, at + 17)) ||
          run_time_error(printed[i]) != code) {
        return differs(
            i, console_io::message(N_("is not what {} prints there for the answers typed"), {who}));
      }
      if (!last)
        return differs(i + 1,
                       console_io::message(N_("follows the run-time error that ended the run")));
      c.lines_shown = i;
      c.end = run_end::run_time_error;
      c.error_code = *code;
      return c;
    }
    // With 10 printed lines and replay status 0, the shown line at index 10 may hold anything, but
    // those from index 11 on must be empty. After another status no further line is accepted.
    if (i >= printed.size()) {
      // The line typed at the final wait, which the replay did not type, and the empty lines
      // a terminal adds when the program gives it back.
      if (printed_status == 0 && (i == printed.size() || line.empty())) continue;
      return differs(i, console_io::message(
                            N_("follows the end of what {} prints for the answers typed"), {who}));
    }
    if (line == printed[i]) continue;
    // The incomplete last line only has to be the beginning of the printed one.
    if (last && run.cut && printed[i].starts_with(line)) {
      c.lines_shown = i;
      c.end = run_end::cut_short;
      return c;
    }
    return differs(i, console_io::message(
                          N_("is not what {} prints there for the answers typed: it prints \"{}\""),
                          {who, in_utf8(printed[i])}));
  }
  // Extra lines accepted above are not counted: 12 shown against 10 printed gives 10. Fewer shown
  // than printed means that the transcript stopped early.
  c.lines_shown = std::min(shown.size(), printed.size());
  if (c.lines_shown < printed.size()) c.end = run_end::cut_short;
  return c;
}

// Keeps the header and the leading rows that the screen bears out, and stops at the first row it
// does not, so the result is always a beginning of the CSV. Rows with an empty last field have no
// digits to look for and are admitted by count, up to values_typed.
std::string cut_to_shown(std::string_view csv, const std::vector<std::string>& shown,
                         std::size_t values_typed) {
  std::string text;
  // The line ends keep a value from being found across two lines.
  for (const std::string& line : shown) text += line + "\n";
  std::size_t cursor = 0;
  std::size_t typed = 0;
  std::string out;
  bool header = true;
  while (!csv.empty()) {
    std::size_t end = csv.find('\n');
    // A last row without its line end is dropped.
    if (end == std::string_view::npos) break;
    std::string_view row = csv.substr(0, end + 1);
    csv.remove_prefix(end + 1);
    if (header) {
      out += row;
      header = false;
      continue;
    }
    std::size_t last_comma = row.rfind(',');
    // The last field without the row's LF: "a,b,0.5\n" has 8 characters with its last comma at 3,
    // so 8 - 3 - 2 = 3 characters, "0.5", are taken.
    std::string_view y_shown = row.substr(last_comma + 1, row.size() - last_comma - 2);
    if (y_shown.empty()) {
      if (typed == values_typed) break;
      ++typed;
    } else {
      std::size_t at = text.find(y_shown, cursor);
      if (at == std::string::npos) break;
      // The search goes on behind the match, so rows in order need places in order: two rows of
      // 0.500 need it on the screen twice.
      cursor = at + y_shown.size();
    }
    out += row;
  }
  return out;
}

// One sentence on the run. Series without points are left out, and only the first one named
// carries the word "values", as in "M 6 values, S 6, Q 5".
std::string describe(const run_text& run, const record& r) {
  using console_io::message;
  std::string text(program_name(run.source));
  if (run.twin_alike) {
    text += message(N_(" (or series_synth_phase, which prints the same without harmonics)"));
  }
  text += message(N_(" in {}, from line {}:"), {run.charset, decimal(run.first_line)});
  bool first = true;
  for (const series& s : r.all) {
    if (s.points.empty()) continue;
    std::string count = std::to_string(s.points.size());
    if (first) {
      text +=
          message(s.points.size() == 1 ? N_(" {} {} value") : N_(" {} {} values"), {s.name, count});
    } else {
      text += ", " + s.name + " " + count;
    }
    first = false;
  }
  switch (r.end) {
    case run_end::completed:
      text += message(N_("; the run went to its end"));
      break;
    case run_end::run_time_error:
      text += message(N_("; the run ended with run-time error {}"), {std::to_string(r.error_code)});
      break;
    case run_end::interrupted:
      text += message(N_("; the run was interrupted (^C)"));
      break;
    case run_end::cut_short:
      text += message(N_("; the transcript stops before the run's end"));
      break;
  }
  return text;
}

// The bytes in CP866 when they are text of the set named.
std::optional<std::string> decode_to_cp866(std::string_view bytes, const std::string& charset) {
  // An unknown set and bytes that do not fit it both give nullopt; no other set is tried.
  std::optional<console_io::terminal_charset> set = charset_named(charset);
  if (!set) return std::nullopt;
  return to_cp866(bytes, *set);
}

}  // namespace plot
