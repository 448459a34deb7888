// The way out of a failing operation when the number core is used without the console: with no
// handler installed, the operation throws run_time_error with the error number and the place of
// the failing statement; with one installed, the handler gets them instead.
#include "console_io/run_error.hpp"

#include <cstdio>
#include <limits>
#include <string>

#include "console_io/elementary.hpp"
#include "console_io/real48.hpp"
#include "test_support.hpp"

namespace {

using namespace console_io;

// No handler while alive: the library's default.
class without_handler {
 public:
  without_handler() : previous_(set_run_error_handler(nullptr)) {}
  ~without_handler() { set_run_error_handler(previous_); }
  without_handler(const without_handler&) = delete;
  without_handler& operator=(const without_handler&) = delete;

 private:
  run_error_handler previous_;
};

volatile int zero_int = 0;  // keeps the operands from being known at compile time

real48 operand(int n) {
  return real48(n + zero_int);
}
const real48 largest = testing_support::bytes("FF FF FF FF FF 7F");

// Each failing statement in a function of its own; the empty asm behind it keeps the failing
// call from becoming a jump, whose place would be the caller's.
[[gnu::noinline]] void overflow_by_addition() {
  (void)(largest + largest);
  asm volatile("");
}
[[gnu::noinline]] void overflow_by_multiplication() {
  (void)(largest * operand(2));
  asm volatile("");
}

struct failure {
  int code;
  error_place place;
  std::string what;
};

template <class F>
failure thrown_by(F&& f) {
  without_handler guard;
  try {
    f();
  } catch (const run_time_error& e) {
    return {e.code(), e.place(), e.what()};
  }
  ADD_FAILURE() << "nothing was thrown";
  return {0, 0, ""};
}

std::string message(int code, error_place place) {
  char text[40];
  std::snprintf(text, sizeof text, "Runtime error %03d at %04X:%04X.", code, place >> 16,
                place & 0xFFFFu);
  return text;
}

TEST(RunErrorWithoutHandler, EveryFailingOperationThrowsItsNumber) {
  struct row {
    const char* what;
    void (*statement)();
    int code;
  };
  const row rows[] = {
      {"overflow of +", [] { (void)(largest + largest); }, error_overflow},
      {"overflow of -", [] { (void)(largest - -largest); }, error_overflow},
      {"overflow of *", [] { (void)(largest * operand(2)); }, error_overflow},
      {"division by zero", [] { (void)(operand(1) / operand(0)); }, error_division_by_zero},
      {"round beyond 32 bits", [] { (void)round(largest); }, error_invalid_operation},
      {"sqrt of a negative", [] { (void)sqrt(operand(-1)); }, error_invalid_operation},
      {"nearest of NaN", [] { (void)real48::nearest(std::numeric_limits<double>::quiet_NaN()); },
       error_invalid_operation},
      {"a program's own run_error", [] { run_error(3); }, 3},
  };
  for (const row& r : rows) {
    failure f = thrown_by(r.statement);
    EXPECT_EQ(f.code, r.code) << r.what;
    EXPECT_NE(f.place, 0u) << r.what;
    EXPECT_EQ(f.what, message(r.code, f.place)) << r.what;
  }
}

TEST(RunErrorWithoutHandler, ThePlaceIsThatOfTheFailingStatement) {
  const failure first = thrown_by(overflow_by_addition);
  EXPECT_EQ(thrown_by(overflow_by_addition).place, first.place);
  EXPECT_NE(thrown_by(overflow_by_multiplication).place, first.place);
}

TEST(RunErrorWithoutHandler, AnInstalledHandlerComesFirstAndNullptrBringsTheDefaultBack) {
  int code = 0;
  {
    testing_support::observe_run_errors guard;
    try {
      overflow_by_addition();
    } catch (const testing_support::run_error_raised& e) {
      code = e.code;
    }
  }
  EXPECT_EQ(code, error_overflow);
  EXPECT_EQ(thrown_by(overflow_by_addition).code, error_overflow);
}

TEST(RunErrorNumbers, AsTheProgramsReportThem) {
  EXPECT_EQ(error_malformed_number, 106);
  EXPECT_EQ(error_division_by_zero, 200);
  EXPECT_EQ(error_overflow, 205);
  EXPECT_EQ(error_invalid_operation, 207);
}

}  // namespace
