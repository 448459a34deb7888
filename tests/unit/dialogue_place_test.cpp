// Where the dialogue is shown, by where the keys come from and where the output goes: the one
// decision of the POSIX terminal and of the Windows console alike.
#include <gtest/gtest.h>

#include "console_detail.hpp"

namespace {

using console_io::detail::dialogue_shown_aside;
using console_io::detail::output_kind;
using console_io::detail::terminal_echo_held_back;

struct place_case {
  bool keys_typed;
  output_kind output;
  bool aside;      // the dialogue is also shown on the terminal, the output gets the transcript
  bool held_back;  // the terminal's own echo is held back while a line is typed
};

// clang-format off
constexpr place_case places[] = {
    {true,  output_kind::screen, false, false},  // at a terminal: the dialogue is the output
    {true,  output_kind::file,   true,  false},  // `prog > out.txt`
    {true,  output_kind::pipe,   false, true},   // `prog | tee log`: the reader shows it
    {true,  output_kind::device, false, false},  // `prog > /dev/null`: the terminal echoes
    {false, output_kind::screen, false, false},  // `prog < answers`
    {false, output_kind::file,   false, false},  // `prog < answers > out.txt`
    {false, output_kind::pipe,   false, false},
    {false, output_kind::device, false, false},
};
// clang-format on

TEST(DialoguePlace, ShownBesideAFileAndEchoedOnceThroughAPipe) {
  for (const place_case& c : places) {
    SCOPED_TRACE(testing::Message()
                 << "keys typed " << c.keys_typed << ", output " << static_cast<int>(c.output));
    EXPECT_EQ(dialogue_shown_aside(c.keys_typed, c.output), c.aside);
    EXPECT_EQ(terminal_echo_held_back(c.keys_typed, c.output), c.held_back);
  }
}

}  // namespace
