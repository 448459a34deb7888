// The transcript reader: dialogues and reports as the programs write them, every way a run ends,
// the terminal's character sets, and what is not a transcript.
#include "plot_run/transcript.hpp"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using plot::point;
using plot::program;
using plot::read_transcript;
using plot::run_end;

// Screen lines (UTF-8) as a program writes them: each ended by CR LF.
std::string screen(std::initializer_list<std::string> lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

// The text in another character set, by glibc's iconv.
std::string in_charset(const std::string& utf8, const char* charset) {
  iconv_t cd = iconv_open(charset, "UTF-8");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << charset;
  std::string out(utf8.size() * 4, '\0');
  char* in = const_cast<char*>(utf8.data());
  std::size_t in_left = utf8.size();
  char* o = out.data();
  std::size_t out_left = out.size();
  EXPECT_NE(iconv(cd, &in, &in_left, &o, &out_left), static_cast<std::size_t>(-1)) << charset;
  iconv_close(cd);
  out.resize(out.size() - out_left);
  return out;
}

// The x and y of a series' points (a transcript shows them as it read them).
std::vector<point> points(const plot::transcript& t, const std::string& name) {
  std::vector<point> out;
  if (const plot::series* s = t.find(name)) {
    for (const point& p : s->points) out.push_back(point{p.x, p.y});
  }
  return out;
}

// The dialogue of series_synth with two harmonics and three instants.
const std::string two_harmonics = screen({
    "введите число гармоник",
    "2",
    "введите A0",
    "1",
    "введите A1",
    "0.5",
    "введите B1",
    "-.25e1",
    "введите A2",
    "1E$1",
    "введите B2",
    ".",
    "введите частоту F",
    "50",
    "введите шаг выдачи сигнала по времени DT",
    "0.01",
    "введите начальное время T0",
    "0",
    "введите максимальное время TM",
    "0.02",
    "Y(0.000)=  1.50000",
    "Y(0.010)= -0.72100",
    "Y(0.020)=  2.00000",
    "",
});

TEST(TranscriptReader, SynthesisDialogueKeepsTheTypedAndPrintedDigits) {
  plot::read_result r = read_transcript(two_harmonics);
  ASSERT_TRUE(r.data) << r.error;
  const plot::transcript& t = *r.data;
  EXPECT_EQ(t.source, program::series_synth);
  EXPECT_FALSE(t.twin_alike);
  EXPECT_EQ(t.charset, "UTF-8");
  EXPECT_EQ(t.end, run_end::completed);
  EXPECT_EQ(
      points(t, "Y"),
      (std::vector<point>{{"0.000", "1.50000"}, {"0.010", "-0.72100"}, {"0.020", "2.00000"}}));
  // "1E$1" and "." are numbers of the console's syntax that a spreadsheet does not read: they
  // come out as their values, 10 and 0.
  EXPECT_EQ(points(t, "A"), (std::vector<point>{{"0", "1"}, {"1", "0.5"}, {"2", "10"}}));
  EXPECT_EQ(points(t, "B"), (std::vector<point>{{"1", "-.25e1"}, {"2", "0"}}));
  EXPECT_EQ(points(t, "F"), (std::vector<point>{{"", "50"}}));
  EXPECT_EQ(points(t, "DT"), (std::vector<point>{{"", "0.01"}}));
  EXPECT_EQ(points(t, "T0"), (std::vector<point>{{"", "0"}}));
  EXPECT_EQ(points(t, "TM"), (std::vector<point>{{"", "0.02"}}));
  EXPECT_EQ(t.find("Q"), nullptr);
}

TEST(TranscriptReader, TheSameRunInEveryCharacterSetOfTheConsole) {
  plot::transcript utf8 = *read_transcript(two_harmonics).data;
  for (const char* charset : {"CP866", "KOI8-R", "CP1251", "ISO-8859-5"}) {
    SCOPED_TRACE(charset);
    std::string bytes = in_charset(two_harmonics, charset);
    plot::read_result found = read_transcript(bytes);
    ASSERT_TRUE(found.data) << found.error;
    EXPECT_EQ(found.data->charset, charset);
    ASSERT_EQ(found.data->all.size(), utf8.all.size());
    for (std::size_t i = 0; i < utf8.all.size(); ++i) {
      EXPECT_EQ(found.data->all[i].name, utf8.all[i].name);
      EXPECT_EQ(found.data->all[i].points, utf8.all[i].points);
    }
    // Named, the set is taken as it is; another set's bytes are then no transcript.
    plot::read_options named;
    named.charset = charset;
    EXPECT_TRUE(read_transcript(bytes, named).data);
    named.charset = "UTF-8";
    plot::read_result wrong = read_transcript(bytes, named);
    EXPECT_FALSE(wrong.data);
    EXPECT_NE(wrong.error.find("not a transcript"), std::string::npos) << wrong.error;
  }
}

TEST(TranscriptReader, AnnotatedGoldenFormReadsAsTheScreen) {
  const std::string annotated =
      "# One cosine harmonic.\n# program: series_synth\n# status: 0\n"
      "введите число гармоник\n> 1\nвведите A0\n> 0\nвведите A1\n> 1\nвведите B1\n> 0\n"
      "введите частоту F\n> 1\nвведите шаг выдачи сигнала по времени DT\n> 0.25\n"
      "введите начальное время T0\n> 0\nвведите максимальное время TM\n> 0.25\n"
      "Y(0.000)=  1.00000\nY(0.250)=  0.00000\n>\n";
  plot::read_result r = read_transcript(annotated);
  ASSERT_TRUE(r.data) << r.error;
  EXPECT_EQ(points(r.data->all.empty() ? plot::transcript{} : *r.data, "Y"),
            (std::vector<point>{{"0.000", "1.00000"}, {"0.250", "0.00000"}}));
  EXPECT_EQ(points(*r.data, "B"), (std::vector<point>{{"1", "0"}}));
}

TEST(TranscriptReader, TheWaysOfTypingAnAnswer) {
  // Blank lines before an answer are Enter on an empty line; "3 7" is 3; a line erased and
  // retyped at a terminal ("1", Backspace, "2") is what it shows.
  std::string bytes =
      screen({"введите число гармоник", "", "   ", " 1 7", "введите A0", "4\b \b3 rest",
              "введите A1", "+1.5", "введите B1", "0", "введите частоту F", "1",
              "введите шаг выдачи сигнала по времени DT", "1", "введите начальное время T0", "0",
              "введите максимальное время TM", "0", "Y(0.000)=  3.00000"});
  plot::read_result r = read_transcript(bytes);
  ASSERT_TRUE(r.data) << r.error;
  EXPECT_EQ(points(*r.data, "A"), (std::vector<point>{{"0", "3"}, {"1", "+1.5"}}));
  EXPECT_EQ(points(*r.data, "Y"), (std::vector<point>{{"0.000", "3.00000"}}));
}

TEST(TranscriptReader, InputThatEndedLeavesNoEchoAndReadsAsZero) {
  // printf '2' | series_synth: after "2" every read gives 0 and no line is echoed.
  std::string bytes =
      screen({"введите число гармоник", "2", "введите A0", "введите A1", "введите B1", "введите A2",
              "введите B2", "введите частоту F", "введите шаг выдачи сигнала по времени DT",
              "введите начальное время T0", "введите максимальное время TM", "Y(0.000)=  0.00000"});
  plot::read_result r = read_transcript(bytes);
  ASSERT_TRUE(r.data) << r.error;
  EXPECT_EQ(r.data->end, run_end::completed);
  EXPECT_EQ(points(*r.data, "A"), (std::vector<point>{{"0", "0"}, {"1", "0"}, {"2", "0"}}));
  EXPECT_EQ(points(*r.data, "B"), (std::vector<point>{{"1", "0"}, {"2", "0"}}));
  EXPECT_EQ(points(*r.data, "TM"), (std::vector<point>{{"", "0"}}));
}

TEST(TranscriptReader, TheLow16BitsOfTheNumberOfHarmonics) {
  // $10001 is 65537, kept as 1: one pair is asked for.
  std::string bytes =
      screen({"введите число гармоник", "$10001", "введите A0", "0", "введите A1", "2",
              "введите B1", "0", "введите частоту F", "1",
              "введите шаг выдачи сигнала по времени DT", "1", "введите начальное время T0", "0",
              "введите максимальное время TM", "0", "Y(0.000)=  2.00000", ""});
  plot::read_result r = read_transcript(bytes);
  ASSERT_TRUE(r.data) << r.error;
  EXPECT_EQ(points(*r.data, "A"), (std::vector<point>{{"0", "0"}, {"1", "2"}}));
}

TEST(TranscriptReader, PhasesAndTheTwinWithoutHarmonics) {
  std::string phase =
      screen({"введите число гармоник", "1", "введите A0", "0", "введите A1", "1",
              "введите фазу в радианах Q1", "1.5707963268", "введите частоту F", "1",
              "введите шаг выдачи сигнала по времени DT", "1", "введите начальное время T0", "0",
              "введите максимальное время TM", "0", "Y(0.000)= -0.00000", ""});
  plot::read_result r = read_transcript(phase);
  ASSERT_TRUE(r.data) << r.error;
  EXPECT_EQ(r.data->source, program::series_synth_phase);
  EXPECT_EQ(points(*r.data, "Q"), (std::vector<point>{{"1", "1.5707963268"}}));
  EXPECT_EQ(r.data->find("B"), nullptr);
  plot::read_options as_synth;
  as_synth.expected = program::series_synth;
  EXPECT_FALSE(read_transcript(phase, as_synth).data);

  std::string none =
      screen({"введите число гармоник", "-2", "введите A0", "3", "введите частоту F", "50",
              "введите шаг выдачи сигнала по времени DT", "0.25", "введите начальное время T0", "0",
              "введите максимальное время TM", "0", "Y(0.000)=  1.50000", ""});
  r = read_transcript(none);
  ASSERT_TRUE(r.data) << r.error;
  EXPECT_TRUE(r.data->twin_alike);
  plot::read_options as_phase;
  as_phase.expected = program::series_synth_phase;
  r = read_transcript(none, as_phase);
  ASSERT_TRUE(r.data) << r.error;
  EXPECT_EQ(r.data->source, program::series_synth_phase);
  EXPECT_FALSE(r.data->twin_alike);
}

struct ending_case {
  const char* what;
  std::vector<std::string> tail;  // the lines after "введите максимальное время TM"
  run_end end;
  int error_code;
  std::vector<point> y;
};

TEST(TranscriptReader, EveryWayARunEnds) {
  const std::vector<ending_case> cases = {
      {"normal end, Enter at the final wait",
       {"1", "Y(0.000)=  1.00000", "Y(1.000)=  1.00000", ""},
       run_end::completed,
       0,
       {{"0.000", "1.00000"}, {"1.000", "1.00000"}}},
      {"the notice of a step that does not advance",
       {"1", "Y(0.000)=  1.00000", "шаг DT не увеличивает время: вывод остановлен", ""},
       run_end::completed,
       0,
       {{"0.000", "1.00000"}}},
      {"a run-time error in the middle of the signal",
       {"9", "Y(0.000)=  1.00000", "Y(1.000)=  0.50000", "Runtime error 205 at 0001:2FA0."},
       run_end::run_time_error,
       205,
       {{"0.000", "1.00000"}, {"1.000", "0.50000"}}},
      {"the interrupt key during the signal",
       {"9", "Y(0.000)=  1.00000", "^C"},
       run_end::interrupted,
       0,
       {{"0.000", "1.00000"}}},
      {"the interrupt key while TM is typed", {"0.5^C"}, run_end::interrupted, 0, {}},
      {"a malformed TM",
       {"1,5", "Runtime error 106 at 0001:00A2."},
       run_end::run_time_error,
       106,
       {}},
      {"an overflow before the first line",
       {"1", "Runtime error 205 at 0001:0FF0."},
       run_end::run_time_error,
       205,
       {}},
      {"the transcript stops in the dialogue", {}, run_end::cut_short, 0, {}},
  };
  const std::string head =
      screen({"введите число гармоник", "0", "введите A0", "2", "введите частоту F", "1",
              "введите шаг выдачи сигнала по времени DT", "1", "введите начальное время T0", "0",
              "введите максимальное время TM"});
  for (const ending_case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = head;
    for (const std::string& l : c.tail) bytes += l + "\r\n";
    plot::read_result r = read_transcript(bytes);
    ASSERT_TRUE(r.data) << r.error;
    EXPECT_EQ(r.data->end, c.end);
    EXPECT_EQ(r.data->error_code, c.error_code);
    EXPECT_EQ(points(*r.data, "Y"), c.y);
    EXPECT_EQ(points(*r.data, "F"), (std::vector<point>{{"", "1"}}));
  }
}

TEST(TranscriptReader, ALastLineWithoutItsLineEndIsLeftOut) {
  std::string bytes = screen({"результаты прямого быстрого преобразования фурье",
                              "K= 1 X=  8.000 Y=  0.000", "MG=  0.500 QD=  0.000"}) +
                      "K= 2 X=  5.5";
  plot::read_result r = read_transcript(bytes);
  ASSERT_TRUE(r.data) << r.error;
  EXPECT_EQ(r.data->end, run_end::cut_short);
  EXPECT_EQ(points(*r.data, "X"), (std::vector<point>{{"1", "8.000"}}));
  EXPECT_EQ(points(*r.data, "MG"), (std::vector<point>{{"1", "0.500"}}));
}

TEST(TranscriptReader, ReportsStopAtAnErrorOrTheInterrupt) {
  std::string bytes = screen({"постоянная составляющая M0=  0.250",
                              "спектральная плотность на нулевой частоте S0= 1.0000000000E-06",
                              "амплитуда M1=  0.451", "^C"});
  plot::read_result r = read_transcript(bytes);
  ASSERT_TRUE(r.data) << r.error;
  EXPECT_EQ(r.data->source, program::pulse_harmonics);
  EXPECT_EQ(r.data->end, run_end::interrupted);
  EXPECT_EQ(points(*r.data, "M"), (std::vector<point>{{"0", "0.250"}, {"1", "0.451"}}));
  EXPECT_EQ(points(*r.data, "S"), (std::vector<point>{{"0", "1.0000000000E-06"}}));
}

struct rejected_case {
  const char* what;
  std::string bytes;
  const char* says;
};

TEST(TranscriptReader, WhatIsNotATranscript) {
  const std::vector<rejected_case> cases = {
      {"empty", "", "not a transcript"},
      {"another program's output", screen({"total 0", "drwxr-xr-x 2 root root 40 ."}),
       "not a transcript"},
      {"a prompt that is not the first", screen({"введите A0", "1"}), "not a transcript"},
      {"bytes of no character set", "\xff\xfe\x00\x01", "not a transcript"},
      {"a report line changed",
       screen({"число интервалов разбиения N=32", "номер первого ненулевого отчета N1=zero"}),
       "line 2 is not what sampled_spectrum prints there"},
      {"a typed word with no error behind it",
       screen({"введите число гармоник", "two", "введите A0", "1"}), "line 2 holds no number"},
      {"a signal line before the dialogue ends",
       screen({"введите число гармоник", "0", "введите A0", "1", "Y(0.000)=  1.00000"}),
       "line 5 is not what series_synth prints there"},
      {"a value that is no number",
       screen({"результаты прямого быстрого преобразования фурье", "K= 1 X=  8,000 Y=  0.000"}),
       "line 2 is not what fft_demo prints there"},
  };
  for (const rejected_case& c : cases) {
    SCOPED_TRACE(c.what);
    plot::read_result r = read_transcript(c.bytes);
    EXPECT_FALSE(r.data);
    EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
  }
  plot::read_options unknown;
  unknown.charset = "NO-SUCH-SET";
  plot::read_result r = read_transcript(two_harmonics, unknown);
  EXPECT_FALSE(r.data);
  EXPECT_NE(r.error.find("NO-SUCH-SET"), std::string::npos) << r.error;
}

TEST(TranscriptReader, AnExpectedProgramMustBeThatOne) {
  plot::read_options fft;
  fft.expected = program::fft_demo;
  plot::read_result r = read_transcript(two_harmonics, fft);
  EXPECT_FALSE(r.data);
  EXPECT_NE(r.error.find("fft_demo"), std::string::npos) << r.error;
}

TEST(NumberSyntax, TypedRealsAsTheConsoleReadsThem) {
  const std::vector<std::pair<const char*, std::optional<std::string>>> cases = {
      {"5", "5"},
      {"5.", "5."},
      {".5", ".5"},
      {"-.5e-1", "-.5e-1"},
      {"+42", "+42"},
      {"5E+03", "5E+03"},
      {"1E-40", "1E-40"},
      {"1.7E38", "1.7E38"},
      {".", "0"},
      {"-.", "0"},
      {"5,5", std::nullopt},
      {"e3", std::nullopt},
      {"1e", std::nullopt},
      {"1E64", std::nullopt},
      {"1.8E38", std::nullopt},
      {"\"1\"", std::nullopt},
      {"1;system", std::nullopt},
  };
  for (const auto& [token, expected] : cases) {
    EXPECT_EQ(plot::typed_real(token), expected) << token;
  }
  // A hexadecimal exponent is the console's own: the value comes out in a decimal form.
  for (const auto& [token, value] : {std::pair{"1E$A", 1e10}, {"-2.5e-$2", -0.025}}) {
    std::optional<std::string> text = plot::typed_real(token);
    ASSERT_TRUE(text) << token;
    EXPECT_TRUE(plot::is_plain_decimal(*text)) << *text;
    // The real48 value of the token: 40 bits, so within a few parts in 10^12.
    EXPECT_NEAR(std::stod(*text), value, std::abs(value) * 1e-11) << token;
  }
}

TEST(NumberSyntax, PrintedNumbers) {
  for (const char* yes : {"0", "-0.000", "32", "1.0000000000E-06", "-4.5000000000E+01", "12.500"}) {
    EXPECT_TRUE(plot::is_printed_number(yes)) << yes;
  }
  for (const char* no : {"", "-", "1.", ".5", "+1", "1E5", "1.0E", "1.0e-06", "8,000", "1 2", "NaN",
                         "inf", "0x10"}) {
    EXPECT_FALSE(plot::is_printed_number(no)) << no;
  }
}

}  // namespace
