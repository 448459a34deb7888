// The command line of every program, after the conventions of GNU programs: long options only
// (a unique prefix is enough, an argument follows as "--name=VALUE" or as the next word), "--"
// ends the options, and anything the table below does not know is a usage error, reported
// before anything else is done. The texts are in the user's language (messages.hpp).
#include <getopt.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "console_detail.hpp"
#include "console_help.hpp"
#include "console_io/console.hpp"
#include "console_io/cp866.hpp"
#include "console_io/messages.hpp"

#ifndef CONSOLE_IO_VERSION
#error "CONSOLE_IO_VERSION names the suite's version"
#endif

namespace console_io {
namespace detail {
namespace {

const char* given_name = nullptr;

void write_cp866(std::string_view text, void (*write)(std::string_view)) {
  write(in_terminal_set(text, {}));
}

void to_output(std::string_view bytes) {
  write_standard_output(bytes);
}

void to_error(std::string_view bytes) {
  write_standard_error(bytes);
}

void show_help(const program_info& info, const char* argument);
void show_version(const program_info& info, const char* argument);

// The files of --plot and --csv, taken in order (the last one given counts) and checked once
// the line asks for nothing else.
const char* picture_file = nullptr;
const char* csv_file = nullptr;

void take_picture(const program_info&, const char* file) {
  picture_file = file;
}

void take_csv(const program_info&, const char* file) {
  csv_file = file;
}

// The options of every program (option_row in console_detail.hpp). A new one is a row here.
const std::array option_table = {
    option_row{"help", 'h', nullptr, N_("show this help and end"), show_help},
    option_row{"version", '\0', nullptr, N_("show the version and end"), show_version},
    option_row{"plot", '\0', N_("FILE"),
               N_("at the end, the picture to FILE .svg, .png or .pdf;\n"
                  "with -: as text after the output, as wide as the terminal"),
               take_picture},
    option_row{"csv", '\0', N_("FILE"),
               N_("the numbers to FILE as CSV (series,x,y,x_shown,y_shown)"), take_csv},
};

// The column of the options' help lines.
constexpr std::size_t help_column = 29;

// The rows of the options that write files from the transcript: only for a program that writes
// them.
bool writes_files(const option_row& row) {
  return row.take == take_picture || row.take == take_csv;
}

std::vector<option_row> options_of(const program_info& info) {
  std::vector<option_row> rows;
  for (const option_row& row : option_table) {
    if (info.outputs != nullptr || !writes_files(row)) rows.push_back(row);
  }
  return rows;
}

void show_help(const program_info& info, const char*) {
  std::string text;
  text += tr("Usage:");
  text += " ";
  text += info.name;
  text += " [";
  text += tr("OPTION");
  text += "]\n\n";
  text += tr(info.description);
  text += "\n";
  text += tr("Options:");
  text += "\n";
  for (const option_row& row : options_of(info)) {
    std::string option = row.letter != '\0' ? std::string("  -") + row.letter + ", --" : "  --";
    option += row.name;
    if (row.argument != nullptr) option = option + "=" + tr(row.argument);
    option.resize(std::max<std::size_t>(option.size() + 2, help_column), ' ');
    // A help line of two lines goes on under its first.
    std::string_view help = tr(row.help);
    for (std::size_t end; (end = help.find('\n')) != std::string_view::npos;) {
      option += help.substr(0, end + 1);
      option += std::string(help_column, ' ');
      help.remove_prefix(end + 1);
    }
    text += option;
    text += help;
    text += "\n";
  }
  // The editing keys and the statuses, from the sources of the manual pages (console_help.hpp).
  text += "\n";
  text += tr(help::keys);
  text += "\n";
  text += tr(help::statuses);
  text += tr(info.outputs != nullptr ? help::file_statuses : help::output_status);
  text += tr(help::run_statuses);
  if (info.outputs != nullptr) text += tr(help::about_files);
  text += "\n";
#ifdef _WIN32
  // The zip for Windows has no manual pages; its read-me stands beside the programs.
  text += tr("In full: README.txt beside the program");
  text += "\n";
#else
  text += tr("In full: man");
  text += " ";
  text += info.name;
  text += "\n";
#endif
  write_cp866(text, to_output);
  halt(0);
}

void show_version(const program_info& info, const char*) {
  std::string text = info.name;
  text += " (console_io) " CONSOLE_IO_VERSION "\n";
  write_cp866(text, to_output);
  halt(0);
}

// "fft_demo: неизвестный параметр '--x'" and the hint to --help, on the standard error.
[[noreturn]] void usage_error(const program_info& info, std::string_view what_cp866,
                              const char* word) {
  // The words' bytes are the terminal's already: they go in as they are.
  std::string text = "{}: ";
  text += what_cp866;
  text += " {}\n";
  text += tr("More: {} --help");
  text += "\n";
  to_error(in_terminal_set(text, {info.name, quoted(word), info.name}));
  std::_Exit(exit_usage);
}

// The prefix of a long option that names more than one.
bool ambiguous(std::string_view word, std::span<const option_row> table) {
  std::string_view name = word.substr(2, word.find('=') - 2);
  int matches = 0;
  for (const option_row& row : table) {
    std::string_view full = row.name;
    if (full == name) return false;
    if (full.starts_with(name)) ++matches;
  }
  return matches > 1;
}

}  // namespace

const char* program_name() noexcept {
  return given_name != nullptr ? given_name : invocation_name();
}

void set_program_name(const char* name) noexcept {
  given_name = name;
}

command_line check_command_line(int argc, char* argv[], std::span<const option_row> table) {
  command_line line;
  // getopt_long's table: the value of each option is its row's index, past the byte values.
  constexpr int first = 256;
  std::vector<option> long_options;
  for (std::size_t i = 0; i < table.size(); ++i) {
    long_options.push_back({table[i].name,
                            table[i].argument != nullptr ? required_argument : no_argument, nullptr,
                            first + static_cast<int>(i)});
  }
  long_options.push_back({});
  // "+": the options end at the first word that is not one; ":" tells a missing argument.
  std::string letters = "+:";
  for (const option_row& row : table) {
    if (row.letter == '\0') continue;
    letters += row.letter;
    if (row.argument != nullptr) letters += ':';
  }
  auto fail = [&](std::string_view problem, const char* word) {
    line.options.clear();
    line.problem = problem;
    line.word = word;
    return line;
  };
  opterr = 0;  // the messages are ours
  optind = 0;  // from the start, whatever was parsed before
  for (;;) {
    int index = optind == 0 ? 1 : optind;
    int got = getopt_long(argc, argv, letters.c_str(), long_options.data(), nullptr);
    if (got == -1) break;
    const char* word = argv[index < argc ? index : argc - 1];
    // A known option used wrongly: glibc tells a missing argument by ':' and an unwanted one by
    // '?', MinGW-w64's getopt_long both by ':'; the row of the option tells which it is.
    if ((got == ':' || got == '?') && optopt >= first) {
      return fail(table[static_cast<std::size_t>(optopt - first)].argument != nullptr
                      ? tr("the option needs an argument:")
                      : tr("the option takes no argument:"),
                  word);
    }
    if (got == ':') return fail(tr("the option needs an argument:"), word);
    if (got == '?' && optopt != 0) return fail(tr("unknown option"), word);
    if (got == '?') {
      return fail(ambiguous(word, table) ? tr("ambiguous option") : tr("unknown option"), word);
    }
    const option_row* row = nullptr;
    if (got >= first) {
      row = &table[static_cast<std::size_t>(got - first)];
    } else {
      for (const option_row& r : table) {
        if (r.letter != '\0' && r.letter == got) row = &r;
      }
    }
    line.options.push_back({row, optarg});
  }
  if (optind < argc) return fail(tr("extra argument"), argv[optind]);
  return line;
}

}  // namespace detail

void start_up(int argc, char* argv[], const program_info& info) {
  detail::set_program_name(info.name);
  // The catalogues are opened now, on the one thread there is, and not first by a write error
  // that a signal's handler meets.
  tr("{}: write error:");
  argv = detail::command_words(argc, argv);
  const std::vector<detail::option_row> options = detail::options_of(info);
  detail::command_line line = detail::check_command_line(argc, argv, options);
  if (!line.problem.empty()) detail::usage_error(info, line.problem, line.word);
  for (const detail::command_line::taken& t : line.options) t.row->take(info, t.argument);
  // Nothing runs when a file cannot be asked for so: the run would be in vain.
  for (const char* file : {detail::picture_file, detail::csv_file}) {
    if (file != nullptr && *file == '\0') {
      detail::usage_error(info, tr("empty file name"), file);
    }
  }
  if (detail::picture_file != nullptr) {
    std::string_view problem = info.outputs->check_picture(detail::picture_file);
    if (!problem.empty()) detail::usage_error(info, problem, detail::picture_file);
  }
  // The files are made ready before the first prompt, so that a file that cannot be written
  // is told before anything is typed.
  if (detail::picture_file != nullptr || detail::csv_file != nullptr) {
    int status = info.outputs->open(info, detail::picture_file, detail::csv_file);
    if (status != 0) std::_Exit(status);
  }
  start_up();
  if (detail::picture_file != nullptr || detail::csv_file != nullptr) detail::write_at_end(info);
}

}  // namespace console_io
