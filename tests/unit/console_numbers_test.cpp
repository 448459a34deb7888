// The reads and writes of numbers through the console, as the programs make them: a typed line
// in, read_int() or read_real(), read_line_end(), and what io_check() then finds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_detail.hpp"
#include "console_io/console.hpp"
#include "memory_host.hpp"
#include "test_support.hpp"

using namespace console_io;
using testing_support::bytes;
using testing_support::hex;

namespace {

using testing_support::memory_host;

// Each type() installs a new memory_host, so shown() covers only the output since the latest call.
// There is no SetUp, so a test must call type() before it reads, writes or asks for shown().
class ConsoleNumbers : public ::testing::Test {
 protected:
  void type(std::string keys) {
    host_ = std::make_unique<memory_host>(std::string_view(keys));
    detail::use_console_host(host_.get());
  }
  // Detaches the console while host_ still exists, because the fixture destroys the host right
  // after this.
  void TearDown() override { detail::use_console_host(nullptr); }
  std::string shown() const { return host_->shown; }

  // One statement of a program: the read, read_line_end, io_check; the error it ends with.
  template <class Read>
  int statement(Read read) {
    // A malformed number only leaves its error pending. io_check() raises it at the end, and
    // error_of turns it into a number, 0 when nothing was raised.
    return testing_support::error_of([&] {
      read();
      read_line_end();
      io_check();
    });
  }

 private:
  std::unique_ptr<memory_host> host_;
};

TEST_F(ConsoleNumbers, IntegersAsTyped) {
  struct row {
    std::string typed;
    std::int32_t value;
    int error;
  };
  // $FFFFFFFF is taken as a 32-bit pattern, hence -1, while decimal 2147483648 is one above the
  // largest value and gives 106. Forty zeros and a 5 give 0, as the 5 lies beyond the characters
  // that the read takes.
  const std::vector<row> rows = {
      {"  42\r", 42, 0},
      {"42   \r", 42, 0},
      {"+42\r", 42, 0},
      {"-42\r", -42, 0},
      {"$2A\r", 42, 0},
      {"$2a\r", 42, 0},
      {"-$10\r", -16, 0},
      {"$FFFFFFFF\r", -1, 0},
      {"\r\r7\r", 7, 0},  // Enter alone: the read goes on waiting
      {"7 8\r", 7, 0},
      {std::string(40, '0') + "5\r", 0, 0},
      {"-2147483648\r", -2147483647 - 1, 0},
      {"70000\r", 70000, 0},
      {"2147483648\r", 0, 106},
      {"1.5\r", 0, 106},
      {"5x\r", 0, 106},
      {"+\r", 0, 106},
      {"$\r", 0, 106},
      {"д\r", 0, 106},
      {"", 0, 0},  // the end of the input: 0, and no error
  };
  for (const row& r : rows) {
    type(r.typed);
    // No row expects -99, so a read that yields nothing shows up, also in the rows with an error,
    // which expect 0.
    std::int32_t got = -99;
    EXPECT_EQ(statement([&] { got = read_int(); }), r.error) << r.typed;
    EXPECT_EQ(got, r.value) << r.typed;
  }
  type("70000\r");
  // The cast keeps the low 16 bits: 70000 - 65536 = 4464.
  EXPECT_EQ(static_cast<std::int16_t>(read_int()), 4464);
}

TEST_F(ConsoleNumbers, RealsAsTyped) {
  struct row {
    std::string typed;
    real48 value;
    int error;
  };
  const real48 zero;
  // Too small a number, 1E-63, becomes zero without an error; too large a one, 1E64 or 1.8E38,
  // gives 106.
  const std::vector<row> rows = {
      {"5\r", 5, 0},        {"5.\r", 5, 0},        {".5\r", real48(1) / real48(2), 0},
      {"5e3\r", 5000, 0},   {"5E+03\r", 5000, 0},  {".\r", zero, 0},
      {"-0\r", zero, 0},    {"1E-63\r", zero, 0},  {"0.1\r", bytes("7D CD CC CC CC 4C"), 0},
      {"e3\r", zero, 106},  {"1e\r", zero, 106},   {"1e+\r", zero, 106},
      {"5,5\r", zero, 106}, {"1E64\r", zero, 106}, {"1.8E38\r", zero, 106},
  };
  for (const row& r : rows) {
    type(r.typed);
    real48 got = 99;
    EXPECT_EQ(statement([&] { got = read_real(); }), r.error) << r.typed;
    // Comparing the bytes makes "-0" yield exactly the representation of a default real48.
    EXPECT_EQ(hex(got), hex(r.value)) << r.typed;
  }
  // The exponent may be hexadecimal: $A is 10, so the second line is 10000 * 1000000.
  type("-.5e-1\r1E$A\r");
  EXPECT_EQ(read_real(), -(real48(5) / real48(100)));
  read_line_end();
  EXPECT_EQ(read_real(), real48(10000) * real48(1000000));
}

TEST_F(ConsoleNumbers, AfterAMalformedNumberTheRestOfTheLineStaysAndOutputStops) {
  type("5x 6\r7\r");
  write_str("N=");
  write_line();
  EXPECT_EQ(read_int(), 0);
  read_line_end();
  EXPECT_EQ(read_int(), 0) << "a read while an error is pending yields 0";
  write_str("not shown");
  write_line();
  EXPECT_EQ(testing_support::error_of([] { io_check(); }), 106);
  // The line was echoed whole when it was read, before its token failed; the 7 never appears,
  // since no later read took a line.
  EXPECT_EQ(shown(), "N=\r\n5x 6\r\n");
}

TEST_F(ConsoleNumbers, NumbersAreWrittenInTheirFields) {
  type("");
  write_int(42, 5);
  write_int(-7);
  write_real(pi);
  // "-0.500" has six characters, so a width of 7 puts one space before it.
  write_real(-(real48(1) / real48(2)), 7, 3);
  write_line();
  EXPECT_EQ(shown(), "   42-7 3.1415926536E+00 -0.500\r\n");
}

}  // namespace
