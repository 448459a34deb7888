// The reader of transcripts: what identifies each run (the program, the lines typed), however
// the bytes came (CR LF or LF, a typescript, five character sets, several runs), how its lines
// stand against what the program prints, and the record cut to the lines shown.
#include "plot_run/transcript.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_io/encoding.hpp"

namespace {

// Lines (UTF-8 here, as the source is) as a pipe receives them, each ended by `end`.
std::string screen(const std::vector<std::string>& lines, const std::string& end = "\r\n") {
  std::string out;
  // The last line is ended as well, so a test that wants a line cut short appends the fragment
  // itself.
  for (const std::string& l : lines) out += l + end;
  return out;
}

// The same text in CP866, as the reader gives its lines.
std::string cp866(const std::string& utf8) {
  std::optional<std::string> text = plot::decode_to_cp866(utf8, "UTF-8");
  EXPECT_TRUE(text);
  // A text that cannot be converted fails the test but gives an empty string, so the optional is
  // not read while it holds nothing.
  return text ? *text : std::string();
}

// Runs keep their lines in CP866, so expected lines must go through this before they are compared
// with typed lines or handed to compare.
std::vector<std::string> cp866_lines(const std::vector<std::string>& utf8) {
  std::vector<std::string> out;
  for (const std::string& l : utf8) out.push_back(cp866(l));
  return out;
}

// Eight prompts, each followed by its answer, take indices 0 to 15, and three printed values take
// 16 to 18. Other tests edit it by index: 3 is the answer for A0, 6 the prompt for B1 and 17 the
// second value. Adding or removing a line means correcting those, and the expected line counts
// too.
const std::vector<std::string> dialogue = {"введите число гармоник",
                                           "1",
                                           "введите A0",
                                           "0",
                                           "введите A1",
                                           "1",
                                           "введите B1",
                                           "0",
                                           "введите частоту F",
                                           "1",
                                           "введите шаг выдачи сигнала по времени DT",
                                           "0.25",
                                           "введите начальное время T0",
                                           "0",
                                           "введите максимальное время TM",
                                           "0.5",
                                           "Y(0.000)=  1.00000",
                                           "Y(0.250)=  0.00000",
                                           "Y(0.500)= -1.00000"};

plot::run_text only_run(const std::string& bytes) {
  plot::runs_found f = plot::read_runs(bytes);
  EXPECT_EQ(f.runs.size(), 1u) << f.error;
  // front() of an empty vector is undefined, so a failed read gives an empty run, and the reader's
  // error appears in the message above.
  return f.runs.empty() ? plot::run_text{} : f.runs.front();
}

TEST(Transcript, TheLinesTypedAtThePrompts) {
  // The count of values leaves out the first answer, the number of harmonics, and also blank
  // lines. The whole dialogue has 8 typed lines and 7 values; with two blank lines there are 10
  // and still 7.
  struct typed_case {
    const char* what;
    std::vector<std::string> lines;
    std::vector<std::string> typed;
    std::size_t values;
    bool input_ended;
  };
  std::vector<std::string> blank_first = dialogue;
  // Both insertions are at index 3, so the line of spaces ends up before the empty one. Each is
  // expected as an empty typed line.
  blank_first.insert(blank_first.begin() + 3, "");     // Enter on an empty line before A0's answer
  blank_first.insert(blank_first.begin() + 3, "   ");  // shown as an empty line
  // From F on, each prompt follows the last with no answer between them, and that is how the end
  // of the input shows. With 0 harmonics there is no prompt for A1 or B1, so the only value is A0.
  const std::vector<std::string> ended = {"введите число гармоник",
                                          "0",
                                          "введите A0",
                                          "2",
                                          "введите частоту F",
                                          "введите шаг выдачи сигнала по времени DT",
                                          "введите начальное время T0",
                                          "введите максимальное время TM",
                                          "Y(0.000)=  1.00000"};
  // The answer was never entered, so 0.5 is not a typed line and the count of values stays 0.
  const std::vector<std::string> interrupted = {"введите число гармоник", "1", "введите A0",
                                                "0.5^C"};
  // The rejected answer was entered all the same: it is among the typed lines and counts as a
  // value, although the run ends there.
  const std::vector<std::string> malformed = {"введите число гармоник", "0", "введите A0", "1E$",
                                              "Runtime error 106 at 0001:00A2."};
  const typed_case cases[] = {
      {"a whole dialogue", dialogue, {"1", "0", "1", "0", "1", "0.25", "0", "0.5"}, 7, false},
      {"blank lines before an answer",
       blank_first,
       {"1", "", "", "0", "1", "0", "1", "0.25", "0", "0.5"},
       7,
       false},
      {"the input ended at F", ended, {"0", "2"}, 1, true},
      {"the interrupt key at A0", interrupted, {"1"}, 0, false},
      {"a malformed answer", malformed, {"0", "1E$"}, 1, false},
  };
  for (const typed_case& c : cases) {
    SCOPED_TRACE(c.what);
    plot::run_text run = only_run(screen(c.lines));
    EXPECT_EQ(run.source, plot::program::series_synth);
    EXPECT_EQ(run.typed, cp866_lines(c.typed));
    EXPECT_EQ(run.values_typed, c.values);
    EXPECT_EQ(run.input_ended, c.input_ended);
  }
}

TEST(Transcript, TheProgramFromItsLines) {
  std::vector<std::string> phases = dialogue;
  // The prompt for B1 becomes one for a phase, the one changed line by which this dialogue is told
  // from that of series_synth.
  phases[6] = "введите фазу в радианах Q1";
  // With 0 harmonics the telling prompt never comes, and the lines fit both programs. The reader
  // then answers series_synth and sets twin_alike, so a caller can know that the choice was not
  // certain.
  std::vector<std::string> none = {"введите число гармоник", "0", "введите A0", "2"};
  // The last three cases are recognised by their opening line, with no typed answer to help.
  const struct {
    std::vector<std::string> lines;
    plot::program source;
    bool twin_alike;
  } cases[] = {
      {dialogue, plot::program::series_synth, false},
      {phases, plot::program::series_synth_phase, false},
      {none, plot::program::series_synth, true},
      {{"результаты прямого быстрого преобразования фурье", "K= 1 X=  8.000 Y=  0.000"},
       plot::program::fft_demo,
       false},
      {{"постоянная составляющая M0=  0.250"}, plot::program::pulse_harmonics, false},
      {{"число интервалов разбиения N=32"}, plot::program::sampled_spectrum, false},
  };
  for (const auto& c : cases) {
    plot::run_text run = only_run(screen(c.lines));
    EXPECT_EQ(run.source, c.source) << c.lines.front();
    EXPECT_EQ(run.twin_alike, c.twin_alike) << c.lines.front();
  }
}

TEST(Transcript, LineEndsTypescriptsEscapesAndCharacterSetsReadAlike) {
  // The UTF-8 form with CR LF is the measure: every other form must give the same lines and the
  // same typed answers.
  const plot::run_text plain = only_run(screen(dialogue));
  std::string lf = screen(dialogue, "\n");
  std::string typescript = "Script started on 2026-12-25 10:00:00+00:00 [COMMAND=\"x\"]\n" +
                           screen(dialogue) + "\nScript done on 2026-12-25 10:00:01+00:00\n";
  // What a terminal is sent besides: a step up across a wrapped row, the erasing of a line.
  std::string escapes = screen(dialogue);
  // The first "0.25" in the text is the answer for DT, ahead of "Y(0.250)". The sequences, among
  // them one that sets a window title and ends with a bell, must vanish and leave the answer as
  // 0.25.
  escapes.insert(escapes.find("0.25"), "\x1b[A\x1b[K\x1b]0;title\a");
  std::vector<std::string> forms = {lf, typescript, escapes};
  // No character set is named to the reader, so it has to find each of these from the bytes.
  // encode takes CP866, hence the conversion before it.
  for (const char* set : {"CP866", "KOI8-R", "CP1251", "ISO-8859-5"}) {
    std::string encoded;
    console_io::terminal_charset::by_iconv(set)->encode(cp866(screen(dialogue)), encoded);
    forms.push_back(encoded);
  }
  for (const std::string& bytes : forms) {
    plot::run_text run = only_run(bytes);
    EXPECT_EQ(run.lines, plain.lines);
    EXPECT_EQ(run.typed, plain.typed);
  }
  // This needs ISO-8859-5 to stay last in the list of sets above.
  EXPECT_EQ(only_run(forms.back()).charset, "ISO-8859-5");
  EXPECT_EQ(only_run(typescript).first_line, 2u);
}

TEST(Transcript, EveryRunOfALogIsFound) {
  std::vector<std::string> fft = {"результаты прямого быстрого преобразования фурье",
                                  "K= 1 X=  8.000 Y=  0.000"};
  std::vector<std::string> log = {"$ series_synth"};
  log.insert(log.end(), dialogue.begin(), dialogue.end());
  log.push_back("");  // the Enter at the final wait
  log.insert(log.end(), fft.begin(), fft.end());
  log.insert(log.end(), dialogue.begin(), dialogue.end());
  plot::runs_found f = plot::read_runs(screen(log));
  ASSERT_EQ(f.runs.size(), 3u);
  EXPECT_EQ(f.runs[0].source, plot::program::series_synth);
  EXPECT_EQ(f.runs[0].first_line, 2u);
  // The blank line from the final wait belongs to the run before it, which makes 20 lines.
  EXPECT_EQ(f.runs[0].lines.size(), dialogue.size() + 1);
  EXPECT_EQ(f.runs[1].source, plot::program::fft_demo);
  EXPECT_EQ(f.runs[1].first_line, dialogue.size() + 3);
  // The first run ends with a blank line and the third does not, yet their typed lines agree:
  // Enter at the final wait is not counted as an answer.
  EXPECT_EQ(f.runs[2].typed, f.runs[0].typed);
}

TEST(Transcript, WhatIsNoneOfTheirsIsSaid) {
  // Each failure must leave no runs at all and give its reason in the error, of which a telling
  // part is compared.
  const struct {
    std::string bytes;
    const char* charset;
    bool fft_expected;
    const char* error;
  } cases[] = {
      {"", "", false, "empty, so not a transcript"},
      {"hello\r\n", "", false, "no line of it begins a run of theirs"},
      {screen(dialogue), "NO-SUCH-SET", false, "the character set 'NO-SUCH-SET' is unknown"},
      {screen(dialogue), "", true, "is not one of fft_demo"},
  };
  for (const auto& c : cases) {
    plot::read_options options;
    options.charset = c.charset;
    // A transcript that reads well is still refused when it is of another program than the one
    // expected.
    if (c.fft_expected) options.expected = plot::program::fft_demo;
    plot::runs_found f = plot::read_runs(c.bytes, options);
    EXPECT_TRUE(f.runs.empty());
    EXPECT_NE(f.error.find(c.error), std::string::npos) << f.error;
  }
}

TEST(Transcript, ItsLinesAgainstWhatTheProgramPrints) {
  const std::vector<std::string> printed = dialogue;
  std::vector<std::string> with_wait = dialogue;
  with_wait.push_back("q");  // typed at the final wait
  std::vector<std::string> changed = dialogue;
  changed[17] = "Y(0.250)=  0.00001";
  // The first 17 lines are the sixteen of the questions and answers and one printed value. The
  // line with ^C is not counted among those shown.
  std::vector<std::string> interrupted(dialogue.begin(), dialogue.begin() + 17);
  interrupted.push_back("^C");
  // The question marks for the address must match the real address in what is printed, while the
  // rest of the line has to agree. The message is not counted, so 4 of the 5 lines are shown.
  std::vector<std::string> error_at = {"введите число гармоник", "0", "введите A0", "1E$",
                                       "Runtime error 106 at ????:????."};
  std::vector<std::string> error_printed = error_at;
  error_printed.back() = "Runtime error 106 at 0001:00A2.";
  // The same 17 lines as the interrupted run but without ^C: that mark alone separates interrupted
  // from cut_short.
  std::vector<std::string> short_run(dialogue.begin(), dialogue.begin() + 17);
  const struct {
    const char* what;
    std::string bytes;
    std::vector<std::string> printed;
    int status;
    std::string error;
    std::size_t shown;
    plot::run_end end;
  } cases[] = {
      {"the same", screen(dialogue), printed, 0, "", 19, plot::run_end::completed},
      {"a line typed at the wait", screen(with_wait), printed, 0, "", 19, plot::run_end::completed},
      {"a changed value", screen(changed), printed, 0, "line 18 is not what series_synth prints", 0,
       plot::run_end::completed},
      {"the interrupt key", screen(interrupted), printed, 0, "", 17, plot::run_end::interrupted},
      {"an error, its place masked", screen(error_at), error_printed, 106, "", 4,
       plot::run_end::run_time_error},
      {"stopped early", screen(short_run), printed, 0, "", 17, plot::run_end::cut_short},
      {"cut inside a line", screen(short_run) + "Y(0.2", printed, 0, "", 17,
       plot::run_end::cut_short},
      {"more than it prints", screen(with_wait) + "x\r\n", printed, 0,
       "line 21 follows the end of what series_synth prints", 0, plot::run_end::completed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    plot::run_text run = only_run(c.bytes);
    plot::comparison got = plot::compare(run, cp866_lines(c.printed), c.status);
    // When an error is expected, the count and the end in that case are placeholders, and only the
    // message is checked.
    if (!c.error.empty()) {
      EXPECT_NE(got.error.find(c.error), std::string::npos) << got.error;
      continue;
    }
    EXPECT_EQ(got.error, "");
    EXPECT_EQ(got.lines_shown, c.shown);
    EXPECT_EQ(got.end, c.end);
  }
}

TEST(Transcript, TheRecordCutToTheLinesShown) {
  const std::string csv = std::string(plot::csv_header) +
                          "A,0,0,,\nA,1,1,,\nB,1,0,,\n"
                          "Y,0,1,0.000,1.00000\nY,0.25,0,0.250,0.00000\nY,0.5,-1,0.500,-1.00000\n";
  const std::vector<std::string> all = {"Y(0.000)=  1.00000", "Y(0.250)=  0.00000",
                                        "Y(0.500)= -1.00000"};
  // The rows kept are the typed values plus the printed lines shown: 3 + 3 = 6, 3 + 2 = 5, 3 + 0 =
  // 3 and 1 + 0 = 1. As in a run's count of values, A0 alone makes 1.
  const struct {
    std::vector<std::string> shown;
    std::size_t typed;
    std::size_t rows;
  } cases[] = {
      {all, 3, 6},
      {{all[0], all[1]}, 3, 5},
      {{}, 3, 3},
      {{}, 1, 1},  // the input ended after A0: the later reads gave 0, typed by nobody
  };
  for (const auto& c : cases) {
    std::string cut = plot::cut_to_shown(csv, c.shown, c.typed);
    std::size_t rows = 0;
    for (char ch : cut) rows += ch == '\n';
    // The header ends with a line break of its own, which is taken off the count.
    EXPECT_EQ(rows - 1, c.rows) << cut;
    // Rows may only be dropped from the end: what remains must be the original text, byte for
    // byte, header included.
    EXPECT_TRUE(csv.starts_with(cut));
  }
}

}  // namespace
