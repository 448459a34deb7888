// write_run_outputs as a program calls it at the end of its run: its own transcript in the
// terminal's set, the program named, and the --plot/--csv targets.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "console_io/cp866.hpp"
#include "plot_run/render.hpp"

namespace {

using namespace console_io::literals;

// Each test gets a fresh directory under /tmp, hands write_run_outputs a transcript held in
// memory, and checks the status it returns together with the files that then stand in the
// directory. Several failure tests also check that the target does not exist, which the status
// alone would not show.
class RunOutputs : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so the pattern has to be a writable array, and dir_ can
    // be taken from it only after the call.
    char pattern[] = "/tmp/plot_outputs.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string path(const char* name) const { return (dir_ / name).string(); }
  static std::string contents(const std::string& p) {
    // Binary mode keeps every byte for the exact comparison; a file that cannot be opened reads as
    // an empty string.
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::filesystem::path dir_;
};

// The screen of series_synth as the console holds it, in CP866: interrupted by Ctrl-C after
// two instants.
std::string interrupted_run() {
  std::string s;
  // With zero harmonics no A1 or B1 is asked for and the signal is A0/2 = 2/2 = 1 at every
  // instant. Steps of 0.5 from 0 to 9 would print 19 lines, so two lines and ^C make a run cut
  // short.
  for (std::string_view line :
       {"введите число гармоник"_cp866, std::string_view("0"), "введите A0"_cp866,
        std::string_view("2"), "введите частоту F"_cp866, std::string_view("1"),
        "введите шаг выдачи сигнала по времени DT"_cp866, std::string_view("0.5"),
        "введите начальное время T0"_cp866, std::string_view("0"),
        "введите максимальное время TM"_cp866, std::string_view("9"),
        std::string_view("Y(0.000)=  1.00000"), std::string_view("Y(0.500)=  1.00000"),
        std::string_view("^C")}) {
    s.append(line);
    s.append("\r\n");
  }
  return s;
}

plot::read_options series_synth_in_cp866() {
  plot::read_options how;
  how.charset = "CP866";
  how.expected = plot::program::series_synth;
  return how;
}

TEST_F(RunOutputs, TheCsvOfAnInterruptedRun) {
  plot::output_targets targets;
  targets.csv = path("run.csv");
  targets.name = "series_synth";
  EXPECT_EQ(plot::write_run_outputs(interrupted_run(), series_synth_in_cp866(), targets),
            plot::status_ok);
  // The signal's rows come first, then the typed values: A0 has its index 0 as x, while F, DT, T0
  // and TM leave x empty.
  EXPECT_EQ(contents(targets.csv),
            "series,x,y\nY,0.000,1.00000\nY,0.500,1.00000\nA,0,2\nF,,1\nDT,,0.5\nT0,,0\nTM,,9\n");
}

TEST_F(RunOutputs, AnotherProgramsTranscriptIsRefused) {
  plot::read_options how = series_synth_in_cp866();
  how.expected = plot::program::fft_demo;
  plot::output_targets targets;
  targets.csv = path("run.csv");
  EXPECT_EQ(plot::write_run_outputs(interrupted_run(), how, targets),
            plot::status_not_a_transcript);
  EXPECT_FALSE(std::filesystem::exists(targets.csv));
}

TEST_F(RunOutputs, APictureNameWithoutItsFormatIsAUsageError) {
  plot::output_targets targets;
  targets.plot = path("run.gif");
  EXPECT_EQ(plot::write_run_outputs(interrupted_run(), series_synth_in_cp866(), targets),
            plot::status_usage);
  EXPECT_FALSE(std::filesystem::exists(targets.plot));
}

TEST_F(RunOutputs, AFileThatCannotBeWritten) {
  plot::output_targets targets;
  // The parent directories do not exist, so the file cannot be opened.
  targets.csv = path("no/such/dir/run.csv");
  EXPECT_EQ(plot::write_run_outputs(interrupted_run(), series_synth_in_cp866(), targets),
            plot::status_write_failed);
  std::string message;
  // /dev/full opens normally but refuses the data, so this failure appears only on writing or
  // flushing.
  EXPECT_EQ(plot::write_file("/dev/full", "series,x,y\n", message), plot::status_write_failed);
  EXPECT_NE(message.find("cannot write '/dev/full'"), std::string::npos) << message;
}

TEST_F(RunOutputs, WithoutGnuplotTheCsvIsWrittenAndThePictureFails) {
  const char* saved = getenv("PATH");
  // Copied because setenv may invalidate the pointer getenv returned.
  std::string old = saved != nullptr ? saved : "";
  // The fresh directory holds no gnuplot, so the search fails even on a machine that has it; PATH
  // is restored before the checks.
  setenv("PATH", dir_.c_str(), 1);
  plot::output_targets targets;
  targets.csv = path("run.csv");
  targets.plot = path("run.svg");
  int status = plot::write_run_outputs(interrupted_run(), series_synth_in_cp866(), targets);
  setenv("PATH", old.c_str(), 1);
  EXPECT_EQ(status, plot::status_plot_failed);
  EXPECT_TRUE(std::filesystem::exists(targets.csv));
  EXPECT_FALSE(std::filesystem::exists(targets.plot));

  plot::gnuplot_result missing;
  setenv("PATH", dir_.c_str(), 1);
  missing = plot::run_gnuplot("plot x\n");
  setenv("PATH", old.c_str(), 1);
  EXPECT_EQ(missing.status, plot::status_plot_failed);
  EXPECT_NE(missing.message.find("gnuplot-nox"), std::string::npos) << missing.message;
}

TEST_F(RunOutputs, ThePictureOfAnInterruptedRun) {
  if (system("command -v gnuplot >/dev/null 2>&1") != 0) GTEST_SKIP() << "no gnuplot";
  plot::output_targets targets;
  targets.plot = path("run.svg");
  ASSERT_EQ(plot::write_run_outputs(interrupted_run(), series_synth_in_cp866(), targets),
            plot::status_ok);
  std::string svg = contents(targets.plot);
  // Searching backwards from position 0 can match only at the very start, so this tests the
  // prefix.
  EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
  EXPECT_NE(svg.find("</svg>"), std::string::npos);
  // The labels are UTF-8 whatever the transcript's set.
  EXPECT_NE(svg.find("выполнение прервано клавишей Ctrl-C"), std::string::npos);
}

}  // namespace
