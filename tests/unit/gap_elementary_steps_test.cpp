// sqrt, sin, cos and arctan to the bit on one argument of every branch of their methods: each
// range of arctan's reduction, with and without the reciprocal and on both sides of each limit;
// each step of sin's reduction, for sin and for cos; sqrt's first guess from an exponent on
// either side of the bias. The expected bytes are the method's chain of rounded operations
// worked step by step on the exact model from the constants' bytes; the table keeps them, and
// the model run here checks both that it still gives them and that each argument still takes
// the branches its row names. So a constant one unit off, a limit compared the wrong way or a
// step taken in another order changes at least one row.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "console_io/elementary.hpp"
#include "console_io/real48.hpp"
#include "elementary_reference.hpp"
#include "real48_oracle.hpp"
#include "test_support.hpp"

namespace {

namespace model = real48_oracle;
using bytes_type = model::bytes_type;
using console_io::real48;
using testing_support::hex;

// The methods on the exact model (elementary_reference.hpp): every operation one rounded model
// operation, in the order of the method, each branch noted in the path.
namespace reference = elementary_reference;
constexpr auto& sine = reference::detail::sine_coefficients;
constexpr auto& arc = reference::detail::arctan_coefficients;

// ---------------------------------------------------------------------------------------------
// The rows. The arguments are given by their bytes; where the argument is a decimal, the bytes are
// its nearest value.

enum class function { sqrt, sin, cos, arctan };

struct row {
  function f;
  const char* argument;
  const char* path;      // the branches the argument takes, as the model notes them
  const char* expected;  // the bytes the chain gives
  const char* what;
};

const row rows[] = {
    // arctan: the series alone, each range, each with the reciprocal, and both sides of every
    // limit. The limits themselves belong to the range above them.
    {function::arctan, "7D CD CC CC CC 4C", "series", "7D 17 17 14 1F 4C", "arctan(0.1)"},
    {function::arctan, "7E 49 8E E9 6F 0C", "series", "7E 78 48 04 91 0B", "below small_limit"},
    {function::arctan, "7E 4A 8E E9 6F 0C", "range 0", "7E 79 48 04 91 0B", "at small_limit"},
    {function::arctan, "7F 9A 99 99 99 19", "range 0", "7F F5 30 D3 39 15", "arctan(0.3)"},
    {function::arctan, "7F E6 CF CC 13 54", "range 0", "7F 1F A2 DA 0F 49", "below limit_0"},
    {function::arctan, "7F E7 CF CC 13 54", "range 1", "7F 1E A2 DA 0F 49", "at limit_0"},
    {function::arctan, "80 00 00 00 00 00", "range 1", "7F 0A 2B 38 63 6D", "arctan(0.5)"},
    {function::arctan, "80 9A 99 99 99 19", "range 1", "80 C7 AF EE 58 0A", "arctan(0.6)"},
    // One whose series rounds differently when 1/5 is one unit off.
    {function::arctan, "80 93 12 DD 15 3D", "range 1", "80 D8 91 58 DC 22", "arctan near 0.7386"},
    {function::arctan, "80 B4 9E 8A 6F 44", "range 1", "80 C4 31 36 8D 27", "below limit_1"},
    {function::arctan, "80 B5 9E 8A 6F 44", "range 2", "80 C6 31 36 8D 27", "at limit_1"},
    {function::arctan, "80 66 66 66 66 66", "range 2", "80 2F 40 C5 99 3B", "arctan(0.9)"},
    {function::arctan, "80 FF FF FF FF 7F", "range 2", "80 21 A2 DA 0F 49", "below one"},
    {function::arctan, "81 00 00 00 00 00", "1/t,range 2", "80 21 A2 DA 0F 49", "arctan(1)"},
    {function::arctan, "81 CD CC CC CC 0C", "1/t,range 2", "80 8C A2 42 3E 55", "arctan(1.1)"},
    {function::arctan, "81 00 00 00 00 40", "1/t,range 1", "80 10 94 5E 98 7B", "arctan(1.5)"},
    {function::arctan, "82 00 00 00 00 00", "1/t,range 1", "81 5F 97 0C B7 0D", "arctan(2)"},
    {function::arctan, "82 00 00 00 00 40", "1/t,range 0", "81 D4 5B BB E0 1F", "arctan(3)"},
    {function::arctan, "84 00 00 00 00 20", "1/t,series", "81 B0 60 E9 4D 3C", "arctan(10)"},
    {function::arctan, "80 00 00 00 00 80", "range 1,negative", "7F 0A 2B 38 63 ED",
     "arctan(-0.5)"},
    {function::arctan, "82 00 00 00 00 C0", "1/t,range 0,negative", "81 D4 5B BB E0 9F",
     "arctan(-3)"},
    // A square that underflows: the series gives t back.
    {function::arctan, "3B 00 00 00 00 00", "series", "3B 00 00 00 00 00", "arctan(2^-70)"},
    {function::arctan, "00 00 00 00 00 00", "zero", "00 00 00 00 00 00", "arctan(0)"},

    // sin: each step of the reduction, alone and together.
    {function::sin, "6B FF FF FF FF 7F", "tiny", "6B FF FF FF FF 7F", "below 2^-21"},
    {function::sin, "6C 00 00 00 00 00", "series", "6C 00 00 00 00 00", "at 2^-21"},
    {function::sin, "80 00 00 00 00 00", "series", "7F 58 A2 43 77 75", "sin(0.5)"},
    {function::sin, "81 00 00 00 00 00", "series", "80 48 78 A4 6A 57", "sin(1)"},
    {function::sin, "81 21 A2 DA 0F 49", "pi-t,series", "80 FA FF FF FF 7F", "sin(pi/2)"},
    {function::sin, "82 00 00 00 00 00", "pi-t,series", "80 8D 56 B7 C7 68", "sin(2)"},
    {function::sin, "82 20 A2 DA 0F 49", "pi-t,no series", "5B 00 00 00 00 00", "just below pi"},
    {function::sin, "82 21 A2 DA 0F 49", "-pi,no series", "00 00 00 00 00 00", "sin(pi)"},
    {function::sin, "82 22 A2 DA 0F 49", "-pi,no series", "5B 00 00 00 00 80", "just above pi"},
    {function::sin, "83 00 00 00 00 00", "-pi,series", "80 E2 EE CE BD C1", "sin(4)"},
    {function::sin, "83 00 00 00 00 30", "-pi,pi-t,series", "80 53 70 4A 9E B4", "sin(5.5)"},
    {function::sin, "80 00 00 00 00 80", "+2pi,-pi,pi-t,series", "7F 58 A2 43 77 F5", "sin(-0.5)"},
    {function::sin, "83 21 A2 DA 0F 49", "reduced,no series", "00 00 00 00 00 00", "sin(2pi)"},
    {function::sin, "84 00 00 00 00 20", "reduced,-pi,series", "80 9B AF F7 44 8B", "sin(10)"},
    {function::sin, "84 00 00 00 00 A0", "reduced,+2pi,pi-t,series", "80 9B AF F7 44 0B",
     "sin(-10)"},
    {function::sin, "85 00 00 00 00 70", "reduced,-pi,pi-t,series", "80 DF F8 A3 EF FC", "sin(30)"},
    {function::sin, "77 8D 97 6E 12 03", "series", "77 0C 29 6D 12 03", "sin(0.001)"},
    {function::sin, "77 8D 97 6E 12 83", "+2pi,-pi,pi-t,series", "77 7F 21 6D 12 83",
     "sin(-0.001)"},

    // cos: sin of -(x - pi/2) through each of those steps.
    {function::cos, "00 00 00 00 00 00", "pi-t,series", "80 FA FF FF FF 7F", "cos(0)"},
    {function::cos, "81 00 00 00 00 00", "series", "80 A8 7D 40 51 0A", "cos(1)"},
    {function::cos, "81 21 A2 DA 0F 49", "tiny", "00 00 00 00 00 00", "cos(pi/2)"},
    {function::cos, "82 00 00 00 00 00", "+2pi,-pi,pi-t,series", "7F A1 BA 32 11 D5", "cos(2)"},
    {function::cos, "81 00 00 00 00 80", "pi-t,series", "80 A6 7D 40 51 0A", "cos(-1)"},
    {function::cos, "82 00 00 00 00 80", "-pi,series", "7F A1 BA 32 11 D5", "cos(-2)"},
    {function::cos, "82 21 A2 DA 0F 49", "+2pi,-pi,pi-t,series", "80 F9 FF FF FF FF", "cos(pi)"},
    {function::cos, "84 00 00 00 00 20", "reduced,+2pi,-pi,series", "80 63 48 64 CD D6", "cos(10)"},
    {function::cos, "84 00 00 00 00 A0", "reduced,-pi,pi-t,series", "80 62 48 64 CD D6",
     "cos(-10)"},

    // sqrt: the first guess from an exponent below and above the bias (the shifted byte read as
    // negative or not), and loops of 4 and 5 steps.
    {function::sqrt, "00 00 00 00 00 00", "zero", "00 00 00 00 00 00", "sqrt(0)"},
    {function::sqrt, "81 00 00 00 00 00", "e' not negative,5 steps", "81 00 00 00 00 00",
     "sqrt(1)"},
    {function::sqrt, "83 00 00 00 00 00", "e' not negative,5 steps", "82 00 00 00 00 00",
     "sqrt(4)"},
    {function::sqrt, "82 00 00 00 00 00", "e' not negative,5 steps", "81 FA 33 F3 04 35",
     "sqrt(2)"},
    {function::sqrt, "84 00 00 00 00 20", "e' not negative,4 steps", "82 D3 D6 C1 62 4A",
     "sqrt(10)"},
    {function::sqrt, "7A 71 3D 0A D7 23", "e' negative,4 steps", "7D CD CC CC CC 4C", "sqrt(0.01)"},
    {function::sqrt, "7F 9A 99 99 99 19", "e' negative,5 steps", "80 C5 A7 8B 37 0C", "sqrt(0.3)"},
    // Odd negative e', whose halving toward zero would start a binade higher and end elsewhere.
    {function::sqrt, "7F 65 84 12 A6 6E", "e' negative,5 steps", "80 AE 4D F0 C6 2E",
     "sqrt near 0.4661"},
    {function::sqrt, "7D EE D2 1F 0F 65", "e' negative,5 steps", "7F AF 6E C4 3A 2B",
     "sqrt near 0.1118"},
    {function::sqrt, "80 00 00 00 00 00", "e' not negative,5 steps", "80 FA 33 F3 04 35",
     "sqrt(0.5)"},
    {function::sqrt, "01 00 00 00 00 00", "e' negative,5 steps", "41 00 00 00 00 00",
     "sqrt(2^-128)"},
    {function::sqrt, "FF FF FF FF FF 7F", "e' not negative,5 steps", "C0 FA 33 F3 04 35",
     "sqrt(largest)"},
};

real48 of(const char* text) {
  return testing_support::bytes(text);
}

real48 library(function f, real48 x) {
  switch (f) {
    case function::sqrt:
      return console_io::sqrt(x);
    case function::sin:
      return console_io::sin(x);
    case function::cos:
      return console_io::cos(x);
    case function::arctan:
      return console_io::arctan(x);
  }
  return {};
}

bytes_type steps(function f, const bytes_type& x, std::string& path) {
  try {
    switch (f) {
      case function::sqrt:
        return reference::sqrt_steps(x, &path);
      case function::sin:
        return reference::sin_steps(x, &path);
      case function::cos:
        return reference::cos_steps(x, &path);
      case function::arctan:
        return reference::arctan_steps(x, &path);
    }
  } catch (const reference::step_failed& e) {
    ADD_FAILURE() << "error " << e.error << " inside a chain";
  }
  return {};
}

TEST(ElementaryBranches, TheModelsChainGivesTheTable) {
  for (const row& r : rows) {
    std::string path;
    const bytes_type got = steps(r.f, of(r.argument).bytes(), path);
    EXPECT_EQ(path, r.path) << r.what << " takes other branches";
    EXPECT_EQ(hex(real48::from_bytes(got)), r.expected) << r.what;
  }
}

TEST(ElementaryBranches, EachBranchGivesTheChainsBytes) {
  for (const row& r : rows)
    EXPECT_EQ(hex(library(r.f, of(r.argument))), r.expected) << r.what << " of " << r.argument;
}

// The general series, which takes any coefficients, is the same chain as the fixed ones: on the
// sine table and on the arc tangent table it gives the model's bytes.
TEST(ElementaryBranches, TheGeneralSeriesIsTheSameChain) {
  std::array<real48, 7> sine_table;
  std::array<real48, 5> arc_table;
  for (std::size_t i = 0; i < sine.size(); ++i) sine_table[i] = real48::from_bytes(sine[i]);
  for (std::size_t i = 0; i < arc.size(); ++i) arc_table[i] = real48::from_bytes(arc[i]);
  for (const char* t : {"80 00 00 00 00 00", "81 00 00 00 00 00", "81 20 A2 DA 0F 49",
                        "7F 9A 99 99 99 99", "7D CD CC CC CC 4C", "7E 4A 8E E9 6F 8C",
                        // where p * t + t would round otherwise than (p + 1) * t
                        "81 4A 9D 3D EE 33", "7D B9 DC F0 85 4E"}) {
    const bytes_type tb = of(t).bytes();
    EXPECT_EQ(hex(console_io::series(of(t), sine_table)),
              hex(real48::from_bytes(reference::series(tb, sine))))
        << "sine series of " << t;
    EXPECT_EQ(hex(console_io::series(of(t), arc_table)),
              hex(real48::from_bytes(reference::series(tb, arc))))
        << "arc tangent series of " << t;
  }
}

}  // namespace
