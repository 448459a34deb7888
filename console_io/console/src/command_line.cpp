// The command line of every program, after the conventions of GNU programs: long options only
// (a unique prefix is enough, an argument follows as "--name=VALUE" or as the next word), "--"
// ends the options, and anything the table below does not know is a usage error, reported
// before anything else is done. The texts are Russian, as the programs' own.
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
  std::string shown;
  locale_charset().encode(text, shown);
  write(shown);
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
    option_row{"help", 'h', nullptr, "показать эту справку и выйти"_cp866, show_help},
    option_row{"version", '\0', nullptr, "показать версию и выйти"_cp866, show_version},
    // The argument's name is CP866 too, as every text of --help.
    option_row{"plot", '\0', "ФАЙЛ"_cp866.data(),
               "по окончании рисунок в ФАЙЛ .svg, .png или .pdf;\n"
               "                             с -: текстом после вывода, по ширине терминала"_cp866,
               take_picture},
    option_row{"csv", '\0', "ФАЙЛ"_cp866.data(),
               "числа в ФАЙЛ CSV (series,x,y,x_shown,y_shown)"_cp866, take_csv},
};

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
  text += "Использование: "_cp866;
  text += info.name;
  text += " [ПАРАМЕТР]\n\n"_cp866;
  text += info.description;
  text += "\nПараметры:\n"_cp866;
  for (const option_row& row : options_of(info)) {
    std::string option = row.letter != '\0' ? std::string("  -") + row.letter + ", --" : "  --";
    option += row.name;
    if (row.argument != nullptr) option = option + "=" + row.argument;
    option.resize(std::max<std::size_t>(option.size() + 2, 29), ' ');
    text += option;
    text += row.help;
    text += "\n";
  }
  // The editing keys and the statuses, from the sources of the manual pages (console_help.hpp).
  text += "\n";
  text += help::keys;
  text += "\n";
  text += help::statuses;
  text += info.outputs != nullptr ? help::file_statuses : help::output_status;
  text += help::run_statuses;
  if (info.outputs != nullptr) text += help::about_files;
  text += "\n";
#ifdef _WIN32
  // The zip for Windows has no manual pages; its read-me stands beside the programs.
  text += "Подробное описание: README.txt рядом с программой\n"_cp866;
#else
  text += "Подробное описание: man "_cp866;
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
  std::string shown = info.name;
  shown += ": ";
  locale_charset().encode(what_cp866, shown);
  shown += ' ';
  shown += quoted(word);  // its bytes are the terminal's already
  shown += '\n';
  std::string hint;
  hint += "Подробнее: "_cp866;
  hint += info.name;
  hint += " --help\n";
  locale_charset().encode(hint, shown);
  to_error(shown);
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
                      ? "параметру нужен аргумент:"_cp866
                      : "параметр не принимает аргумента:"_cp866,
                  word);
    }
    if (got == ':') return fail("параметру нужен аргумент:"_cp866, word);
    if (got == '?' && optopt != 0) return fail("неизвестный параметр"_cp866, word);
    if (got == '?') {
      return fail(
          ambiguous(word, table) ? "неоднозначный параметр"_cp866 : "неизвестный параметр"_cp866,
          word);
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
  if (optind < argc) return fail("лишний аргумент"_cp866, argv[optind]);
  return line;
}

}  // namespace detail

void start_up(int argc, char* argv[], const program_info& info) {
  detail::set_program_name(info.name);
  argv = detail::command_words(argc, argv);
  const std::vector<detail::option_row> options = detail::options_of(info);
  detail::command_line line = detail::check_command_line(argc, argv, options);
  if (!line.problem.empty()) detail::usage_error(info, line.problem, line.word);
  for (const detail::command_line::taken& t : line.options) t.row->take(info, t.argument);
  // Nothing runs when a file cannot be asked for so: the run would be in vain.
  for (const char* file : {detail::picture_file, detail::csv_file}) {
    if (file != nullptr && *file == '\0') {
      detail::usage_error(info, "пустое имя файла"_cp866, file);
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
