// The gnuplot script of a record: the structure of every script, and that no text but a
// checked number ever reaches it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "plot_run/gnuplot_script.hpp"
#include "plot_run/record.hpp"
#include "plot_run/report_layout.hpp"

namespace {

// A record as its CSV gives it.
plot::record from_csv(plot::program source, const std::string& rows,
                      plot::run_end end = plot::run_end::completed, int error_code = 0) {
  // The rows say nothing of the program or of how the run ended, so the caller gives these. The
  // tests of titles rely on read_csv leaving the three fields as they are set here.
  plot::record r;
  r.source = source;
  r.end = end;
  r.error_code = error_code;
  std::string error;
  // A gtest ASSERT cannot stand in a function that returns a value. After a failed read the test
  // is marked failed but goes on with whatever the record then holds.
  EXPECT_TRUE(plot::read_csv(std::string(plot::csv_header) + rows, r, error)) << error;
  return r;
}

// A cosine at three instants.
plot::record cosine() {
  // Columns are the series, its index, the value, and then the index and value as the report shows
  // them. With F = 1 the instants 0, 0.125 and 0.25 are angles of 0, 45 and 90 degrees, hence 1,
  // 0.7071 and 0.
  return from_csv(plot::program::series_synth,
                  "A,0,0,,\nA,1,1,,\nB,1,0,,\nF,,1,,\nDT,,0.125,,\nT0,,0,,\nTM,,0.25,,\n"
                  "Y,0,1,0.000,1.00000\nY,0.125,0.707106781187,0.125,0.70711\n"
                  "Y,0.25,0,0.250,0.00000\n");
}

// The data blocks of a script: name -> rows.
std::vector<std::pair<std::string, std::vector<std::string>>> blocks_of(const std::string& s) {
  // A vector of pairs rather than a map keeps the order of the blocks, which the tests check by
  // position.
  std::vector<std::pair<std::string, std::vector<std::string>>> blocks;
  std::istringstream in(s);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    // The marker is 7 characters long, so "$Y << EOD" gives the name "$Y", and a line of the
    // marker alone opens nothing. Inside a block such a line counts as a row.
    if (!inside && line.size() > 7 && line.ends_with(" << EOD")) {
      blocks.push_back({line.substr(0, line.size() - 7), {}});
      inside = true;
    } else if (inside && line == "EOD") {
      inside = false;
    } else if (inside) {
      // A block has been pushed whenever inside is true, so back() has something to refer to.
      blocks.back().second.push_back(line);
    }
  }
  // Without its closing EOD a block would swallow the rest of the script as data, so each helper
  // call checks this too.
  EXPECT_FALSE(inside) << "a data block is not closed";
  return blocks;
}

TEST(Script, DataBlocksHoldTheSeries) {
  plot::picture_options svg;
  std::string script = plot::gnuplot_script(cosine(), svg);
  auto blocks = blocks_of(script);
  // A fatal check, since the lines below index the blocks.
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].first, "$Y");
  // The rows hold the full values, 0.707106781187 and not the 0.70711 of the report column.
  EXPECT_EQ(blocks[0].second, (std::vector<std::string>{"0 1", "0.125 0.707106781187", "0.25 0"}));
  // K, A(K), B(K); A0 at K = 0.
  EXPECT_EQ(blocks[1].first, "$A");
  // The CSV has no B row for K = 0, so the third column is filled with 0 there. K = 1 joins A,1,1
  // and B,1,0 into "1 1 0".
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
  // The three graphic kinds share one proportion: 1200 by 520 is the same as 12in by 5.2in. A
  // change to one size should be carried to the others.
  const kind_case cases[] = {{plot::picture_kind::svg, "set terminal svg size 1200,520"},
                             {plot::picture_kind::png, "set terminal pngcairo size 1200,520"},
                             {plot::picture_kind::pdf, "set terminal pdfcairo size 12in,5.2in"},
                             {plot::picture_kind::text, "set terminal dumb size 132,51"}};
  for (const kind_case& c : cases) {
    // The width of 132 is passed for every kind, but only the text terminal is expected to show
    // it. The others must keep their fixed sizes.
    plot::picture_options options{c.kind, 132};
    std::string script = plot::gnuplot_script(cosine(), options);
    EXPECT_NE(script.find(c.terminal), std::string::npos) << script;
    // Layouts are rows, then columns: the two panels of this record are stacked in text and stand
    // side by side in the graphic kinds.
    std::string layout = c.kind == plot::picture_kind::text ? "layout 2,1" : "layout 1,2";
    EXPECT_NE(script.find("set multiplot " + layout), std::string::npos) << script;
  }
}

TEST(Script, FileNamesGiveTheKind) {
  // The ending decides, in either case of letters, and only that of the last path component:
  // "dir.svg/signal" has none although its directory does. A lone "-" means text, and an ending
  // that is not known gives no kind instead of a default.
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
  // TM = 9 with DT = 1 would give ten instants, but the run stopped after the first, so the record
  // holds one Y row.
  plot::record r = from_csv(plot::program::series_synth,
                            "A,0,2,,\nF,,1,,\nDT,,1,,\nT0,,0,,\nTM,,9,,\nY,0,1,0.000,1.00000\n",
                            plot::run_end::run_time_error, 205);
  std::string script = plot::gnuplot_script(r, {});
  // The script must hold a backslash and an n, which gnuplot turns into a line break inside double
  // quotes. The quote after 205 shows that the message closes the title.
  EXPECT_NE(script.find("\\nвыполнение прервано ошибкой 205\""), std::string::npos) << script;
  // The spectrum holds A0 alone.
  auto blocks = blocks_of(script);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[1].second, (std::vector<std::string>{"0 2 0"}));
}

TEST(Script, APanelWithoutValuesSaysSo) {
  // The only row expected in the first block is that of MG, "1 0.5". None of the four series feeds
  // the third block, which is still written, though empty, so the count stays at three.
  plot::record r = from_csv(plot::program::fft_demo,
                            "X,1,8,1,8.000\nY,1,0,1,0.000\nMG,1,0.5,1,0.500\nQD,1,0,1,0.000\n",
                            plot::run_end::interrupted);
  std::string script = plot::gnuplot_script(r, {});
  auto blocks = blocks_of(script);
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[0].second, (std::vector<std::string>{"1 0.5"}));
  EXPECT_TRUE(blocks[2].second.empty());
  EXPECT_NE(script.find("\"нет значений\""), std::string::npos);
  EXPECT_NE(script.find("выполнение прервано клавишей Ctrl-C"), std::string::npos);
}

// Texts that could stand where a CSV's numbers do. (A series name of letters, such as "EOD",
// is read, and never reaches the script: its data blocks bear names of their own.)
const std::vector<std::string> hostile = {
    "system(\"touch INJECTED\")",        "EOD\nsystem",
    "\"; system \"touch INJECTED\"; \"", "'; set output '/tmp/INJECTED",
    "1.0\"; system(\"touch INJECTED\")", "1 || system(\"touch INJECTED\")",
};

TEST(Script, NoCsvWithMoreThanNumbersIsRead) {
  for (const std::string& text : hostile) {
    SCOPED_TRACE(text);
    // The text takes in turn the place of the index, the value, the shown value and the series
    // name. One bad field must make the whole read fail, even where the other fields are good
    // numbers.
    for (const std::string& row : {"Y," + text + ",1,0.000,1.00000\n", "Y,0," + text + ",,\n",
                                   "Y,0,1,0.000," + text + "\n", text + ",0,1,,\n"}) {
      // A new record for every row, so nothing read earlier can affect the result.
      plot::record r;
      std::string error;
      EXPECT_FALSE(plot::read_csv(std::string(plot::csv_header) + row, r, error)) << row;
    }
  }
}

TEST(Script, ACheckedNumberOnlyEntersADataBlock) {
  // Series built by hand, past the reader: the script still lets no other text through.
  plot::record t;
  t.source = plot::program::series_synth;
  // The middle value would end the data block early and leave its last line as a command. The
  // points around it are good, to show that one bad point does not cost the series its others.
  t.all.push_back({"Y", {{"0", "1"}, {"0.5", "1\nEOD\nsystem(\"touch INJECTED\")"}, {"1", "2"}}});
  // The quote in this value could close a string of the script.
  t.all.push_back({"A", {{"0", "2"}, {"1", "x\"y"}}});
  std::string script = plot::gnuplot_script(t, {});
  EXPECT_EQ(script.find("INJECTED"), std::string::npos) << script;
  EXPECT_EQ(script.find("x\"y"), std::string::npos) << script;
  auto blocks = blocks_of(script);
  ASSERT_EQ(blocks.size(), 2u);
  // The point at 0.5 is dropped whole, index included: a row with an index and no value would be
  // wrong data.
  EXPECT_EQ(blocks[0].second, (std::vector<std::string>{"0 1", "1 2"}));
  // The bad value at K = 1 takes its row away, and K = 0 gets 0 for the missing B.
  EXPECT_EQ(blocks[1].second, (std::vector<std::string>{"0 2 0"}));
}

}  // namespace

namespace {

TEST(Script, PicturesSayWhatTheyDraw) {
  // No phase where the amplitude shows as zero, and the panel says so.
  plot::record pulse = from_csv(plot::program::pulse_harmonics,
                                "M,3,0.152,3,0.152\nQD,3,-118.125,3,-118.125\n"
                                "M,4,2e-13,4,0.000\nQD,4,-12.5,4,-12.500\n"
                                "KG,,0.813694173445,,0.814\n");
  std::string script = plot::gnuplot_script(pulse, {});
  auto blocks = blocks_of(script);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[1].second, (std::vector<std::string>{"3 -118.125"}));
  EXPECT_NE(script.find("без фазы при K = 4: там M = 0.000"), std::string::npos) << script;
  EXPECT_NE(script.find("KG = 0.814"), std::string::npos) << script;  // as the report shows it
  // Magnitudes are said to be magnitudes.
  plot::record phases = from_csv(plot::program::series_synth_phase,
                                 "A,0,1,,\nA,1,-2,,\nQ,1,0.5,,\nY,0,-1,0.000,-1.00000\n");
  EXPECT_NE(plot::gnuplot_script(phases, {}).find("амплитуда |A(K)|"), std::string::npos);
  // Bars carry the digits the report shows.
  plot::record bars = from_csv(plot::program::sampled_spectrum,
                               "S,0,9.0176419502777e-7,0,9.0176419503E-07\n"
                               "S,1,9.00316316156e-7,1,9.0031631616E-07\n");
  script = plot::gnuplot_script(bars, {});
  blocks = blocks_of(script);
  ASSERT_EQ(blocks.size(), 1u);
  // The second column is the value in full and the third is the report's text for it.
  EXPECT_EQ(blocks[0].second, (std::vector<std::string>{"0 9.0176419502777e-7 9.0176419503E-07",
                                                        "1 9.00316316156e-7 9.0031631616E-07"}));
  // stringcolumn takes the third column as text, so gnuplot cannot format the number anew and the
  // label keeps the report's digits.
  EXPECT_NE(script.find("stringcolumn(3)) with labels"), std::string::npos);
}

}  // namespace

// Each program's picture has the panels of its report's table, in order, each with its labels,
// and a panel with no values says so.
TEST(Script, EveryPictureHasThePanelsOfItsReport) {
  // The cast and the lookup in program_names need enumerators that run from 0 in the order of the
  // names. The record gets no series, so every panel is an empty one.
  for (std::size_t i = 0; i < plot::program_count; ++i) {
    plot::record r;
    r.source = static_cast<plot::program>(i);
    const std::string script = plot::gnuplot_script(r, {});
    const plot::report_layout& layout = plot::report_of(r.source);
    // With no panels the loop below would check nothing and the final count of 0 would match.
    ASSERT_FALSE(layout.panels.empty()) << plot::program_names[i];
    // The search starts here so that text in front of the panels cannot pass for a panel's title.
    std::size_t at = script.find("set multiplot");
    ASSERT_NE(at, std::string::npos);
    for (const plot::panel_layout& panel : layout.panels) {
      // The title must stay first in this list: it moves the starting point, and the labels are
      // then looked for from that title on.
      for (const std::string_view text : {panel.title, panel.xlabel, panel.ylabel}) {
        std::string quoted(1, '"');
        // With both quotes the match is to the whole string, so a longer title that merely
        // contains this one does not count.
        quoted.append(text).push_back('"');
        std::size_t found = script.find(quoted, at);
        ASSERT_NE(found, std::string::npos) << plot::program_names[i] << ": " << text;
        // Moving the start forward is what checks the order: a panel drawn before its predecessor
        // would not be found.
        if (text == panel.title) at = found;
      }
    }
    std::size_t empty = 0;
    // One more byte is enough to step past a match, since it lands inside a two-byte UTF-8 letter,
    // where the phrase cannot begin.
    for (std::size_t p = script.find("нет значений"); p != std::string::npos;
         p = script.find("нет значений", p + 1)) {
      ++empty;
    }
    EXPECT_EQ(empty, layout.panels.size()) << plot::program_names[i];
  }
}
