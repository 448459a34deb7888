// The check of a command line against a table of options, with an option that takes an
// argument and two that share a prefix, as the programs' table will have them.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "console_detail.hpp"
#include "console_io/cp866.hpp"

using namespace console_io;

namespace {

void ignore(const program_info&, const char*) {}

const std::array table = {
    detail::option_row{"help", 'h', nullptr, "справка"_cp866, ignore},
    detail::option_row{"plot", '\0', "ФАЙЛ", "график"_cp866, ignore},
    detail::option_row{"plain", '\0', nullptr, "просто"_cp866, ignore},
};

struct outcome {
  std::vector<std::string> taken;  // "name" or "name=argument", in order
  std::string problem;             // the UTF-8 text, empty when the line is right
  std::string word;
};

outcome check(std::vector<std::string> words) {
  words.insert(words.begin(), "program");
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  detail::command_line line =
      detail::check_command_line(static_cast<int>(words.size()), argv.data(), table);
  outcome out;
  for (const auto& t : line.options) {
    out.taken.push_back(std::string(t.row->name) +
                        (t.argument != nullptr ? std::string("=") + t.argument : ""));
  }
  if (!line.problem.empty()) {
    terminal_charset::utf8().encode(line.problem, out.problem);
    out.word = line.word;
  }
  return out;
}

}  // namespace

TEST(CommandLine, OptionsArgumentsPrefixesAndEveryKindOfMistake) {
  struct row {
    std::vector<std::string> words;
    std::vector<std::string> taken;
    std::string problem;
    std::string word;
  };
  const std::vector<row> rows = {
      {{}, {}, "", ""},
      {{"--help"}, {"help"}, "", ""},
      {{"--plot=a.txt", "--help"}, {"plot=a.txt", "help"}, "", ""},
      {{"--plot", "a.txt"}, {"plot=a.txt"}, "", ""},
      {{"--plo", "-"}, {"plot=-"}, "", ""},  // a prefix; "-" is an argument like another
      {{"--pla"}, {"plain"}, "", ""},
      {{"--"}, {}, "", ""},
      {{"--plot"}, {}, "параметру нужен аргумент:", "--plot"},
      {{"--plain=x"}, {}, "параметр не принимает аргумента:", "--plain=x"},
      {{"--pl"}, {}, "неоднозначный параметр", "--pl"},
      {{"--bogus"}, {}, "неизвестный параметр", "--bogus"},
      {{"-h"}, {"help"}, "", ""},  // the option's letter
      {{"-h", "--plot", "x"}, {"help", "plot=x"}, "", ""},
      {{"-p"}, {}, "неизвестный параметр", "-p"},  // a long option without a letter
      {{"-hq"}, {}, "неизвестный параметр", "-hq"},
      {{"file"}, {}, "лишний аргумент", "file"},
      {{"--help", "file"}, {}, "лишний аргумент", "file"},
      {{"--", "--help"}, {}, "лишний аргумент", "--help"},
      {{"--help", "--bogus"}, {}, "неизвестный параметр", "--bogus"},
      // The options end at the first other word: what follows it is never taken as one.
      {{"file", "--bogus"}, {}, "лишний аргумент", "file"},
      {{"file", "--help"}, {}, "лишний аргумент", "file"},
  };
  for (const row& r : rows) {
    std::string words;
    for (const std::string& w : r.words) words += w + " ";
    outcome o = check(r.words);
    EXPECT_EQ(o.taken, r.taken) << words;
    EXPECT_EQ(o.problem, r.problem) << words;
    EXPECT_EQ(o.word, r.word) << words;
  }
}
