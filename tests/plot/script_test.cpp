// The CSV and the gnuplot script: exact CSV bytes, the structure of every script, and that no
// byte of a transcript but a checked number ever reaches the script.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "plot_run/gnuplot_script.hpp"
#include "plot_run/transcript.hpp"

namespace {

std::string screen(std::initializer_list<std::string> lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

plot::transcript read(const std::string& bytes) {
  plot::read_result r = plot::read_transcript(bytes);
  EXPECT_TRUE(r.data) << r.error;
  return r.data ? *r.data : plot::transcript{};
}

const std::string cosine = screen({"введите число гармоник",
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
                                   "0.125",
                                   "введите начальное время T0",
                                   "0",
                                   "введите максимальное время TM",
                                   "0.25",
                                   "Y(0.000)=  1.00000",
                                   "Y(0.125)=  0.70711",
                                   "Y(0.250)=  0.00000",
                                   ""});

// The data blocks of a script: name -> rows.
std::vector<std::pair<std::string, std::vector<std::string>>> blocks_of(const std::string& s) {
  std::vector<std::pair<std::string, std::vector<std::string>>> blocks;
  std::istringstream in(s);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (!inside && line.size() > 7 && line.ends_with(" << EOD")) {
      blocks.push_back({line.substr(0, line.size() - 7), {}});
      inside = true;
    } else if (inside && line == "EOD") {
      inside = false;
    } else if (inside) {
      blocks.back().second.push_back(line);
    }
  }
  EXPECT_FALSE(inside) << "a data block is not closed";
  return blocks;
}

TEST(Script, DataBlocksHoldTheSeries) {
  plot::picture_options svg;
  std::string script = plot::gnuplot_script(read(cosine), svg);
  auto blocks = blocks_of(script);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].first, "$Y");
  EXPECT_EQ(blocks[0].second,
            (std::vector<std::string>{"0.000 1.00000", "0.125 0.70711", "0.250 0.00000"}));
  // K, A(K), B(K); A0 at K = 0.
  EXPECT_EQ(blocks[1].first, "$C");
  EXPECT_EQ(blocks[1].second, (std::vector<std::string>{"0 0 0", "1 1 0"}));
  EXPECT_NE(script.find("set autoscale xfix"), std::string::npos);
  EXPECT_NE(script.find("\"Сигнал Y(T)\""), std::string::npos);
  EXPECT_NE(script.find("\"T, с\""), std::string::npos);
  EXPECT_NE(script.find("\"номер гармоники K\""), std::string::npos);
  // gnuplot writes the picture to its standard output: the script names no file.
  EXPECT_EQ(script.find("set output"), std::string::npos);
}

TEST(Script, EveryKindHasItsTerminal) {
  struct kind_case {
    plot::picture_kind kind;
    const char* terminal;
  };
  const kind_case cases[] = {{plot::picture_kind::svg, "set terminal svg size 1200,520"},
                             {plot::picture_kind::png, "set terminal pngcairo size 1200,520"},
                             {plot::picture_kind::pdf, "set terminal pdfcairo size 12in,5.2in"},
                             {plot::picture_kind::text, "set terminal dumb size 132,51"}};
  for (const kind_case& c : cases) {
    plot::picture_options options{c.kind, 132};
    std::string script = plot::gnuplot_script(read(cosine), options);
    EXPECT_NE(script.find(c.terminal), std::string::npos) << script;
    std::string layout = c.kind == plot::picture_kind::text ? "layout 2,1" : "layout 1,2";
    EXPECT_NE(script.find("set multiplot " + layout), std::string::npos) << script;
  }
}

TEST(Script, FileNamesGiveTheKind) {
  const std::vector<std::pair<const char*, std::optional<plot::picture_kind>>> cases = {
      {"signal.svg", plot::picture_kind::svg},
      {"a.b/SIGNAL.PNG", plot::picture_kind::png},
      {"x.Pdf", plot::picture_kind::pdf},
      {"-", plot::picture_kind::text},
      {"signal", std::nullopt},
      {"signal.txt", std::nullopt},
      {"dir.svg/signal", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [path, kind] : cases) EXPECT_EQ(plot::picture_kind_for(path), kind) << path;
}

TEST(Script, TheEndOfARunStandsInTheTitle) {
  std::string bytes = screen({"введите число гармоник", "0", "введите A0", "2", "введите частоту F",
                              "1", "введите шаг выдачи сигнала по времени DT", "1",
                              "введите начальное время T0", "0", "введите максимальное время TM",
                              "9", "Y(0.000)=  1.00000", "Runtime error 205 at 0001:2FA0."});
  std::string script = plot::gnuplot_script(read(bytes), {});
  EXPECT_NE(script.find("\\nвыполнение прервано ошибкой 205\""), std::string::npos) << script;
  // The spectrum holds A0 alone.
  auto blocks = blocks_of(script);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[1].second, (std::vector<std::string>{"0 2 0"}));
}

TEST(Script, APanelWithoutValuesSaysSo) {
  plot::transcript t = read(screen({"результаты прямого быстрого преобразования фурье",
                                    "K= 1 X=  8.000 Y=  0.000", "MG=  0.500 QD=  0.000", "^C"}));
  std::string script = plot::gnuplot_script(t, {});
  auto blocks = blocks_of(script);
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[0].second, (std::vector<std::string>{"1 0.500"}));
  EXPECT_TRUE(blocks[2].second.empty());
  EXPECT_NE(script.find("\"нет значений\""), std::string::npos);
  EXPECT_NE(script.find("выполнение прервано клавишей Ctrl-C"), std::string::npos);
}

// A data row: cells of digits, signs, points and exponent letters, one blank between them.
bool only_numbers(const std::string& row) {
  if (row.empty() || row.front() == ' ' || row.back() == ' ' || row.find("  ") != row.npos) {
    return false;
  }
  return row.find_first_not_of("0123456789+-.eE ") == std::string::npos;
}

// Lines a transcript may hold where any text can stand: a typed line at the final wait, a
// malformed answer, a line that only looks like a value.
const std::vector<std::string> hostile = {
    "system(\"touch INJECTED\")",
    "EOD",
    "\"; system \"touch INJECTED\"; \"",
    "'; set output '/tmp/INJECTED",
    "Y(0.000)=  1.0\"; system(\"touch INJECTED\")",
    "Y(1 || system(\"touch INJECTED\"))=  1.00000",
    "1 \\\nsystem(\"touch INJECTED\")",
};

TEST(Script, NothingTypedOrPrintedBesideNumbersReachesTheScript) {
  for (const std::string& text : hostile) {
    SCOPED_TRACE(text);
    // At the final wait of a run: the signal is read, the typed line is not.
    std::string at_end =
        screen({"введите число гармоник", "0", "введите A0", "2", "введите частоту F", "1",
                "введите шаг выдачи сигнала по времени DT", "1", "введите начальное время T0", "0",
                "введите максимальное время TM", "0", "Y(0.000)=  1.00000", text});
    // As an answer: malformed, so the run ends with error 106 right behind it.
    std::string answer = screen(
        {"введите число гармоник", "0", "введите A0", text, "Runtime error 106 at 0001:00A2."});
    for (const std::string& bytes : {at_end, answer}) {
      plot::read_result r = plot::read_transcript(bytes);
      if (!r.data) continue;  // not a transcript: nothing is drawn at all
      for (plot::picture_kind kind : {plot::picture_kind::svg, plot::picture_kind::text}) {
        std::string script = plot::gnuplot_script(*r.data, {kind, 80});
        EXPECT_EQ(script.find("INJECTED"), std::string::npos) << script;
        EXPECT_EQ(script.find("system"), std::string::npos) << script;
        for (const auto& [name, rows] : blocks_of(script)) {
          for (const std::string& row : rows) {
            EXPECT_TRUE(only_numbers(row)) << row;
          }
        }
      }
    }
  }
}

TEST(Script, ACheckedNumberOnlyEntersADataBlock) {
  // Series built by hand, past the reader: the script still lets no other text through.
  plot::transcript t;
  t.source = plot::program::series_synth;
  t.all.push_back({"Y", {{"0", "1"}, {"0.5", "1\nEOD\nsystem(\"touch INJECTED\")"}, {"1", "2"}}});
  t.all.push_back({"A", {{"0", "2"}, {"1", "x\"y"}}});
  std::string script = plot::gnuplot_script(t, {});
  EXPECT_EQ(script.find("INJECTED"), std::string::npos) << script;
  EXPECT_EQ(script.find("x\"y"), std::string::npos) << script;
  auto blocks = blocks_of(script);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].second, (std::vector<std::string>{"0 1", "1 2"}));
  EXPECT_EQ(blocks[1].second, (std::vector<std::string>{"0 2 0"}));
}

}  // namespace
