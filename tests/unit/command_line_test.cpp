// The check of a command line against a table of options, with an option that takes an
// argument and two that share a prefix, as the programs' table will have them.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "console_detail.hpp"
#include "console_io/messages.hpp"

using namespace console_io;

namespace {

void ignore(const program_info&, const char*) {}

const std::array table = {
    detail::option_row{"help", 'h', nullptr, "help", ignore},
    detail::option_row{"plot", '\0', "FILE", "picture", ignore},
    detail::option_row{"plain", '\0', nullptr, "plain", ignore},
};

struct outcome {
  std::vector<std::string> taken;  // "name" or "name=argument", in order
  std::string problem;             // the message in the user's language, empty when right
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
    out.problem = line.problem;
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
      {{"--plot"}, {}, "the option needs an argument:", "--plot"},
      {{"--plain=x"}, {}, "the option takes no argument:", "--plain=x"},
      {{"--pl"}, {}, "ambiguous option", "--pl"},
      {{"--bogus"}, {}, "unknown option", "--bogus"},
      {{"-h"}, {"help"}, "", ""},  // the option's letter
      {{"-h", "--plot", "x"}, {"help", "plot=x"}, "", ""},
      {{"-p"}, {}, "unknown option", "-p"},  // a long option without a letter
      {{"-hq"}, {}, "unknown option", "-hq"},
      {{"file"}, {}, "extra argument", "file"},
      {{"--help", "file"}, {}, "extra argument", "file"},
      {{"--", "--help"}, {}, "extra argument", "--help"},
      {{"--help", "--bogus"}, {}, "unknown option", "--bogus"},
      // The options end at the first other word: what follows it is never taken as one.
      {{"file", "--bogus"}, {}, "extra argument", "file"},
      {{"file", "--help"}, {}, "extra argument", "file"},
  };
  for (const row& r : rows) {
    std::string words;
    for (const std::string& w : r.words) words += w + " ";
    outcome o = check(r.words);
    EXPECT_EQ(o.taken, r.taken) << words;
    EXPECT_EQ(o.problem, r.problem.empty() ? "" : tr(r.problem.c_str())) << words;
    EXPECT_EQ(o.word, r.word) << words;
  }
}
