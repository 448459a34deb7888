// The console over a host in memory: the reads of tokens over the input line, the waits for a
// line, the end of the input, the pending error, the output batching, and the interrupt key.
#include "console_io/console.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "console_detail.hpp"
#include "console_io/cp866.hpp"
#include "memory_host.hpp"
#include "test_support.hpp"

using namespace console_io;

namespace {

using testing_support::memory_host;

class ConsoleTest : public ::testing::Test {
 protected:
  void type(std::vector<std::string> chunks) {
    host_ = std::make_unique<memory_host>(std::move(chunks));
    detail::use_console_host(host_.get());
  }
  void SetUp() override { type({}); }
  void TearDown() override { detail::use_console_host(nullptr); }

  line_reader& reader() { return detail::active_console().reader(); }
  std::string token(std::size_t limit = 32) { return std::string(reader().read_token(limit)); }
  memory_host& host() { return *host_; }

 private:
  std::unique_ptr<memory_host> host_;
};

// Each typed input, and the tokens that reads of the given limit take from it, each read
// followed by read_line_end as the programs do.
TEST_F(ConsoleTest, TokensOfTypedLines) {
  struct row {
    std::string typed;
    std::size_t limit;
    std::vector<std::string> tokens;
  };
  const std::string forty_zeros(40, '0');
  const std::vector<row> rows = {
      {"  42\r", 32, {"42"}},
      {"42   \r", 32, {"42"}},
      {"+42\r-42\r$2A\r-$10\r$FFFFFFFF\r", 32, {"+42", "-42", "$2A", "-$10", "$FFFFFFFF"}},
      {"\r\r\t \r  7\r", 32, {"7"}},  // empty lines first: the read goes on waiting
      {"7 8\r9\r", 32, {"7", "9"}},   // the 8 is discarded with the rest of its line
      {forty_zeros + "5\r" + "6\r", 32, {std::string(32, '0'), "6"}},
      {std::string(70, '1') + "\r", 64, {std::string(64, '1')}},
      {"-.5e-1\r1E$A\r.\r", 64, {"-.5e-1", "1E$A", "."}},
      {"\xD0\xB4\r", 32, {"\xA4"}},  // a Cyrillic letter is one character of the token
      {"1,5 x\r", 64, {"1,5"}},
  };
  for (const row& r : rows) {
    type({r.typed});
    for (const std::string& expected : r.tokens) {
      EXPECT_EQ(token(r.limit), expected) << r.typed;
      reader().read_line_end();
    }
  }
}

TEST_F(ConsoleTest, AtTheEndOfTheInputAReadIsEmptyWithoutErrorAndNothingWaits) {
  for (std::vector<std::string> input :
       {std::vector<std::string>{}, {"\r\n\r\n"}, {"   "}, {"\x1b"}, {"12\x7f\x7f"}}) {
    type(input);
    EXPECT_EQ(token(), "");
    EXPECT_EQ(token(), "");
    reader().read_line_end();
    EXPECT_EQ(reader().pending_io_error(), 0);
    EXPECT_LE(host().reads_at_end, 1) << "the end is met once, then remembered";
  }
}

TEST_F(ConsoleTest, ALastLineWithoutItsLineEndIsStillRead) {
  type({"12\n34"});
  EXPECT_EQ(token(), "12");
  reader().read_line_end();
  EXPECT_EQ(token(), "34");
  reader().read_line_end();
  EXPECT_EQ(token(), "");
  EXPECT_EQ(host().shown, "12\r\n34\r\n");  // echoed as if Enter had ended it
}

TEST_F(ConsoleTest, ReadLineEndWaitsForALineAndDiscardsIt) {
  type({"typed ahead\r", "5\r"});
  reader().read_line_end();  // the final wait: the typed line is echoed and discarded
  EXPECT_EQ(host().shown, "typed ahead\r\n");
  EXPECT_EQ(token(), "5");
}

TEST_F(ConsoleTest, ReadLineEndAfterAReadTakesOnlyTheRestOfItsLine) {
  type({"1 2 3\r4\r"});
  EXPECT_EQ(token(), "1");
  reader().read_line_end();
  EXPECT_EQ(reader().unread(), "");
  EXPECT_EQ(token(), "4");
}

TEST_F(ConsoleTest, WhileAnErrorIsPendingReadsTakeNothingAndOutputShowsNothing) {
  type({"5 6\r7\r"});
  write_str("before");
  reader().set_pending_io_error(106);
  EXPECT_EQ(token(), "");
  reader().read_line_end();
  EXPECT_EQ(host().reads, 0) << "no key was read";
  write_str("hidden", 10);
  write_char('x', 3);
  write_line();
  detail::active_console().flush();
  EXPECT_EQ(host().shown, "before");
  reader().set_pending_io_error(0);
  EXPECT_EQ(token(), "5");
}

TEST_F(ConsoleTest, IoCheckRaisesThePendingErrorOnceAndOtherwiseNothing) {
  EXPECT_EQ(testing_support::error_of([] { io_check(); }), 0);
  reader().set_pending_io_error(106);
  EXPECT_EQ(testing_support::error_of([] { io_check(); }), 106);
  EXPECT_EQ(reader().pending_io_error(), 0);
}

// The empty asm behind each call keeps it from becoming a jump, which would make the place that
// of the caller's caller.
[[gnu::noinline]] void one() {
  io_check();
  asm volatile("");
}
[[gnu::noinline]] void other() {
  write_str("");
  io_check();
  asm volatile("");
}

TEST_F(ConsoleTest, IoCheckNamesThePlaceOfItsCall) {
  auto place_of_check = [this](void (*statement)()) {
    reader().set_pending_io_error(106);
    testing_support::observe_run_errors guard;
    try {
      statement();
    } catch (const testing_support::run_error_raised& e) {
      return e.place;
    }
    return error_place{0};
  };
  error_place first = place_of_check(one);
  EXPECT_NE(first, 0u);
  EXPECT_EQ(place_of_check(one), first);
  EXPECT_NE(place_of_check(other), first);
}

TEST_F(ConsoleTest, OutputIsShownAtEveryLineEndAndWhenever128CharactersWait) {
  write_str(std::string(127, 'a'));
  EXPECT_EQ(host().shown, "");
  write_char('b');
  ASSERT_EQ(host().batches.size(), 1u);
  EXPECT_EQ(host().batches[0], std::string(127, 'a') + "b");
  write_str("K=", 5);
  EXPECT_EQ(host().batches.size(), 1u);
  write_line();
  ASSERT_EQ(host().batches.size(), 2u);
  EXPECT_EQ(host().batches[1], "   K=\r\n");
}

TEST_F(ConsoleTest, OutputIsConvertedToTheTerminalSetAndWidthsCountCharacters) {
  write_str("введите A0"_cp866, 12);
  write_line();
  EXPECT_EQ(host().shown, "  введите A0\r\n");
}

TEST_F(ConsoleTest, APromptWithoutLineEndIsShownBeforeTheKeysAreRead) {
  type({"3\r"});
  write_str("N=");
  EXPECT_EQ(token(), "3");
  EXPECT_EQ(host().shown, "N=3\r\n");
}

TEST_F(ConsoleTest, EchoOfEditingKeysReachesTheScreenInTheTerminalSet) {
  type(
      {"д\x7f"
       "5\x1b[A\r"});
  EXPECT_EQ(token(), "5");
  EXPECT_EQ(host().shown, "д\b \b5\r\n");
}

TEST_F(ConsoleTest, AnEscWaitingForItsSequenceWaitsBrieflyThenErases) {
  type({"12\x1b", "", "3\r"});
  EXPECT_EQ(token(), "3");
  EXPECT_EQ(host().shown, "12\b \b\b \b3\r\n");
}

TEST_F(ConsoleTest, PastedLinesAreKeptForTheFollowingReads) {
  type({"1\r2\r3\r"});
  std::vector<std::string> got;
  for (int i = 0; i < 3; ++i) {
    got.push_back(token());
    reader().read_line_end();
  }
  EXPECT_EQ(got, (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(host().reads, 1);
}

// Ctrl-Z cannot be typed into a line (the editor ignores it), but a line that holds one stops
// both the skipping of separators and read_line_end, and stays unread.
class scripted_lines final : public line_source {
 public:
  explicit scripted_lines(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  std::string_view next_line() override {
    if (next_ == lines_.size()) return {};
    return lines_[next_++];
  }

 private:
  std::vector<std::string> lines_;
  std::size_t next_ = 0;
};

TEST(LineReader, CtrlZStopsSkippingAndReadLineEndAndStaysUnread) {
  scripted_lines lines(
      {"  \x1a"
       "5\r\n"});
  line_reader r(lines);
  EXPECT_EQ(r.read_token(32), "");
  EXPECT_EQ(r.unread(),
            "\x1a"
            "5\r\n");
  r.read_line_end();
  EXPECT_EQ(r.unread(),
            "\x1a"
            "5\r\n");
  EXPECT_EQ(r.pending_io_error(), 0);
}

TEST(LineReader, ATokenEndsAtCtrlZ) {
  scripted_lines lines(
      {"12\x1a"
       "3\r\n"});
  line_reader r(lines);
  EXPECT_EQ(r.read_token(32), "12");
  r.read_line_end();
  EXPECT_EQ(r.unread(),
            "\x1a"
            "3\r\n");
}

TEST(LineReader, ReadLineEndTakesTheLfBehindTheCrOnly) {
  scripted_lines lines({"1\r\r\n", "2\r\n"});
  line_reader r(lines);
  EXPECT_EQ(r.read_token(32), "1");
  r.read_line_end();
  EXPECT_EQ(r.unread(), "\r\n");
}

using ConsoleDeathTest = ConsoleTest;

TEST_F(ConsoleDeathTest, TheInterruptKeyWhileWaitingShowsCtrlCAndEndsWith255) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        host().mirror_to_stderr = true;
        host().break_at_read = true;
        write_str("N=");
        (void)token();
      },
      ::testing::ExitedWithCode(255), "^N=\\^C\r\n$");
}

TEST_F(ConsoleDeathTest, TheInterruptKeyIsActedOnAfterTheNextOutput) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        host().mirror_to_stderr = true;
        host().break_after_output = true;  // pressed while computing
        write_str("Y=1");
        write_line();
        write_str("never shown");
        write_line();
      },
      ::testing::ExitedWithCode(255), "^Y=1\r\n\\^C\r\n$");
}

}  // namespace

// On a terminal of 20 columns the echo steps back across the wrap; with no terminal (width 0)
// it stays the plain backspaces, as every transcript has them.
TEST_F(ConsoleTest, ErasingOnAWrappedLineStepsUpOnlyOnATerminal) {
  const std::string typed = std::string(22, 'x');
  for (int width : {20, 0}) {
    type({typed + "\x7f\x7f\x7f\x7f\x7f\r"});
    host().width = width;
    write_str("N=");
    EXPECT_EQ(token(), std::string(17, 'x'));
    // "N=" and 22 characters end at column 4 of the second row: four erasures stay in that
    // row, the fifth goes up to the last column of the first.
    std::string fifth = width == 0 ? "\b \b" : "\x1b[A\x1b[19C \r\x1b[19C";
    EXPECT_EQ(host().shown, "N=" + typed + "\b \b\b \b\b \b\b \b" + fifth + "\r\n") << width;
  }
  type({std::string(18, 'x') + "\x7f\x7f\x7f\r"});
  host().width = 20;
  write_str("N=");
  EXPECT_EQ(token(), std::string(15, 'x'));
  // 20 columns full: the wrap is pending, then the last column, then the row is stepped in.
  EXPECT_EQ(host().shown,
            "N=" + std::string(18, 'x') + "\r\x1b[19C \r\x1b[19C" + "\b \b" + "\b \b" + "\r\n");
}

TEST_F(ConsoleTest, AContinuedReadDrawsThePromptLineAndTheTypedPartAgainOnATerminal) {
  for (int width : {80, 0}) {
    type({"ab", memory_host::continued_mark, "c\r"});
    host().width = width;
    write_str("введите A0"_cp866);
    write_line();
    write_str("N=");
    EXPECT_EQ(token(), "abc");
    std::string again = width == 0 ? "" : "\rN=ab";
    EXPECT_EQ(host().shown, "введите A0\r\nN=ab" + again + "c\r\n") << width;
  }
  // A prompt that ended its line is drawn again on the row above the typed part.
  type({"7", memory_host::continued_mark, "\r"});
  host().width = 80;
  write_str("введите A0"_cp866);
  write_line();
  EXPECT_EQ(token(), "7");
  EXPECT_EQ(host().shown, "введите A0\r\n7\rвведите A0\r\n7\r\n");
}

TEST_F(ConsoleTest, TheTerminalCollectsALineFromItsFirstReadToItsEnd) {
  type({"1\r2\r", "3\r"});
  for (int i = 0; i < 3; ++i) {
    token();
    reader().read_line_end();
  }
  // The second line was read with the first: it is taken without a read, so without a change.
  EXPECT_EQ(host().lines_begun, "<><>");
}

// An Enter typed while the terminal edited the line itself (between two lines) arrives as LF:
// it is an Enter of its own, not the end of a CR LF whose CR ended the line before. From a pipe
// a CR LF split between two reads stays one line end.
TEST_F(ConsoleTest, AnLfAfterTheTerminalsOwnEditingIsAnEnterOfItsOwn) {
  for (const bool terminal_edits : {true, false}) {
    SCOPED_TRACE(terminal_edits ? "terminal" : "pipe");
    type({"0\r", "\n"});
    host().terminal_edits_between_lines = terminal_edits;
    EXPECT_EQ(token(), "0");
    reader().read_line_end();  // the rest of the line "0"
    reader().read_line_end();  // an empty line at the terminal; from the pipe, the input's end
    EXPECT_EQ(host().shown, terminal_edits ? "0\r\n\r\n" : "0\r\n");
    EXPECT_EQ(host().ended(), !terminal_edits);
  }
}

// The transcript kept for the files written at the end is what a pipe receives, whatever the
// terminal is sent: the same run over a terminal of any width keeps the bytes that the run
// shows with no terminal (width 0), where nothing but plain text is written.
TEST_F(ConsoleTest, TheTranscriptKeptIsWhatAPipeReceivesOnEveryTerminal) {
  const std::string x22(22, 'x');
  const std::vector<std::vector<std::string>> runs = {
      {"12\r"},
      {x22 + "\x7f\x7f\x7f\x7f\x7f\r"},                      // erasing back across the wrap
      {std::string(18, 'x') + "\x7f\x7f\x7f\r"},             // from a pending wrap
      {"ab", memory_host::continued_mark, "c\r"},            // the line drawn again
      {"ab", memory_host::continued_mark, x22 + "\x1b\r"},   // and an Esc erasing it all
      {x22 + "\x7f", memory_host::continued_mark, "\x7f\r"}  // drawn again on two rows
  };
  for (const std::vector<std::string>& keys : runs) {
    std::string pipe;
    for (int width : {0, 20, 80}) {
      type(keys);
      host().width = width;
      detail::active_console().keep_transcript();
      write_str("введите A0"_cp866);
      write_line();
      write_str("N=");
      token(64);
      reader().read_line_end();
      write_str("Y="_cp866);
      write_line();
      detail::active_console().close();
      const std::string& kept = detail::active_console().transcript();
      if (width == 0) {
        pipe = host().shown;
        EXPECT_EQ(kept, pipe);
      } else {
        EXPECT_EQ(kept, pipe) << keys[0] << " at " << width;
      }
    }
    EXPECT_NE(pipe.find("\r\nY=\r\n"), std::string::npos);
  }
  // The wrap and the stop did reach the terminal: else the table would show nothing.
  type(runs[1]);
  host().width = 20;
  write_str("N=");
  token(64);
  EXPECT_NE(host().shown.find("\x1b[A"), std::string::npos);
}

// The output goes to the host with CR LF, never split between two writes (the host's writer
// turns each into the system's line end), and the transcript has the system's line end, as a
// pipe receives it: a CR that fills an output batch waits for its LF.
TEST_F(ConsoleTest, ALineEndIsNeverSplitAndTheTranscriptHasThePipesLineEnd) {
  for (std::size_t before : {console::output_batch - 1, console::output_batch - 2,
                             2 * console::output_batch - 1, std::size_t{5}}) {
    SCOPED_TRACE(before);
    type({"7\r"});
    host().pipe_end = "\n";
    detail::active_console().keep_transcript();
    const std::string text(before, 'x');
    write_str(text);
    write_line();
    write_str("N=");
    token();
    reader().read_line_end();
    detail::active_console().add_to_transcript("Runtime error 205 at 0000:0001.\r\n");
    detail::active_console().close();
    EXPECT_EQ(host().shown, text + "\r\nN=7\r\n");
    for (const std::string& batch : host().batches) EXPECT_FALSE(batch.ends_with('\r'));
    EXPECT_EQ(detail::active_console().transcript(),
              text + "\nN=7\nRuntime error 205 at 0000:0001.\n");
  }
}

TEST_F(ConsoleTest, NoTranscriptIsKeptUnlessAskedForAndTheExitsMessageJoinsIt) {
  type({"1\r"});
  write_str("N=");
  token();
  detail::active_console().add_to_transcript("Runtime error 205 at 0000:0001.\r\n");
  EXPECT_EQ(detail::active_console().transcript(), "");
  type({"1\r"});
  detail::active_console().keep_transcript();
  write_str("N=");
  token();
  detail::active_console().add_to_transcript("Runtime error 205 at 0000:0001.\r\n");
  EXPECT_EQ(detail::active_console().transcript(), "N=1\r\nRuntime error 205 at 0000:0001.\r\n");
}
