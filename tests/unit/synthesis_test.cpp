// The synthesis on many threads against the same synthesis one pass after the other: the lines
// written, their order, the thread that writes them, and a run-time error of any step, raised
// with its own place after the lines before it. The steps are the test's own functions, set up
// by the globals below; the values are sums of sines, so that they cost as a program's do.
#include "console_io/synthesis.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "console_io/elementary.hpp"
#include "console_io/real48.hpp"
#include "console_io/real48_group.hpp"
#include "test_support.hpp"

namespace {

// CONSOLE_IO_THREADS set to `value`, or unset for nullptr.
void set_thread_count_variable(const char* value) {
#ifdef _WIN32
  _putenv_s("CONSOLE_IO_THREADS", value != nullptr ? value : "");
#else
  if (value != nullptr) {
    setenv("CONSOLE_IO_THREADS", value, 1);
  } else {
    unsetenv("CONSOLE_IO_THREADS");
  }
#endif
}

// CONSOLE_IO_GROUP set to `value`, or unset for nullptr.
void set_group_size_variable(const char* value) {
#ifdef _WIN32
  _putenv_s("CONSOLE_IO_GROUP", value != nullptr ? value : "");
#else
  if (value != nullptr) {
    setenv("CONSOLE_IO_GROUP", value, 1);
  } else {
    unsetenv("CONSOLE_IO_GROUP");
  }
#endif
}

using console_io::pass_follows;
using console_io::real48;
using testing_support::hex;

const real48 largest = testing_support::bytes("FF FF FF FF FF 7F");

// What a run is told: where its instants end, and at which instant (counted from 0) each step
// fails, or -1 for never.
struct plan {
  int passes = 200;
  int harmonics = 40;
  bool stall_at_end = false;
  int fail_next_instant = -1;
  int fail_after_pass = -1;
  int fail_signal_at = -1;
  int fail_write_pass = -1;  // by an exception of the test's own, as a failed output would
};
plan the_plan;
real48 step = real48(1) / real48(7);
real48 end_of_range;
std::thread::id calling_thread;

// What a run did.
struct line {
  std::string t, y;
  bool operator==(const line&) const = default;
};
std::vector<line> lines;
bool written_elsewhere = false;
int instants_formed = 0;

struct write_failed {};

// The index of the instant t: instants are k * step from 0.
int index_of(real48 t) {
  return console_io::round(t / step);
}

real48 next_instant(real48 t) {
  if (instants_formed == the_plan.fail_next_instant) t = t + largest + largest;  // fails: 205
  ++instants_formed;
  return instants_formed == 1 ? t : t + step;  // the first instant is the start itself
}

pass_follows after_pass(real48 t) {
  if (index_of(t) == the_plan.fail_after_pass) (void)(largest + largest);  // fails: 205
  if (!(t < end_of_range)) return the_plan.stall_at_end ? pass_follows::stalled : pass_follows::no;
  return pass_follows::yes;
}

// The lanes of a group past its passes hold zero, the instant of pass 0: they may fail, but what
// they give is not used.
console_io::real48_group signal_at(const console_io::real48_group& t) {
  console_io::real48_group s = 0;
  for (int k = 1; k <= the_plan.harmonics; ++k)
    s = s + real48(1) / real48(k) * console_io::cos(k * t);
  console_io::real48_group doomed;  // the largest value on the lane of the failing pass
  for (std::size_t i = 0; i < console_io::group_capacity; ++i)
    if (index_of(t[i]) == the_plan.fail_signal_at) doomed.set(i, largest);
  s = s + largest * doomed;  // fails on that lane only: 205
  return s;
}

void write_pass(real48 t, real48 y) {
  if (std::this_thread::get_id() != calling_thread) written_elsewhere = true;
  if (index_of(t) == the_plan.fail_write_pass) throw write_failed{};
  lines.push_back({hex(t), hex(y)});
}

// One run of the plan on `threads` threads: the lines, how it ended, and the error it raised.
struct outcome {
  std::vector<line> lines;
  std::string end;  // "no", "stalled", "error NNN at PLACE" or "write failed"
  bool operator==(const outcome&) const = default;
};

outcome run(const plan& p, unsigned threads, unsigned group = 32) {
  set_thread_count_variable(std::to_string(threads).c_str());
  set_group_size_variable(std::to_string(group).c_str());
  EXPECT_EQ(console_io::synthesis_threads(), threads);
  the_plan = p;
  // Half a step past the last instant wanted, whatever the rounding of the sums of steps.
  end_of_range = real48(2 * p.passes - 3) * step / real48(2);
  calling_thread = std::this_thread::get_id();
  lines.clear();
  written_elsewhere = false;
  instants_formed = 0;
  outcome o;
  testing_support::observe_run_errors errors;
  try {
    const pass_follows end =
        console_io::synthesise(real48(0), {next_instant, after_pass, signal_at, write_pass});
    o.end = end == pass_follows::no ? "no" : end == pass_follows::stalled ? "stalled" : "yes?";
  } catch (const testing_support::run_error_raised& e) {
    o.end = "error " + std::to_string(e.code) + " at " + std::to_string(e.place);
  } catch (const write_failed&) {
    o.end = "write failed";
  }
  set_thread_count_variable(nullptr);
  set_group_size_variable(nullptr);
  EXPECT_FALSE(written_elsewhere) << "a line was written by another thread";
  o.lines = lines;
  return o;
}

TEST(Synthesis, EveryThreadCountWritesWhatOnePassAfterTheOtherWrites) {
  struct row {
    const char* what;
    plan p;
    int lines;  // of the serial run, so that each row is seen to reach where it means to
  } rows[] = {
      {"to the end of the range", {}, 200},
      {"one pass", {.passes = 1}, 1},
      {"stalled at the end", {.passes = 50, .stall_at_end = true}, 50},
      {"many passes, few harmonics", {.passes = 3000, .harmonics = 1}, 3000},
      {"an error in the value of pass 0", {.fail_signal_at = 0}, 0},
      {"an error in the value of pass 77", {.fail_signal_at = 77}, 77},
      {"an error in the value of the last pass", {.fail_signal_at = 199}, 199},
      {"an error forming instant 1", {.fail_next_instant = 1}, 1},
      {"an error forming instant 130", {.fail_next_instant = 130}, 130},
      {"an error after pass 0", {.fail_after_pass = 0}, 1},
      {"an error after pass 64", {.fail_after_pass = 64}, 65},
      {"the value of a pass fails before the step after it",
       {.fail_after_pass = 20, .fail_signal_at = 20},
       20},
      {"a failed write of pass 90", {.fail_write_pass = 90}, 90},
  };
  for (const auto& r : rows) {
    // One pass a group on one thread: one pass after the other.
    const outcome serial = run(r.p, 1, 1);
    EXPECT_EQ(serial.lines.size(), static_cast<std::size_t>(r.lines)) << r.what;
    for (unsigned threads : {1u, 2u, 3u, 8u, 31u}) {
      for (unsigned group : {1u, 5u, 32u}) {
        if (threads == 1 && group == 1) continue;
        const outcome parallel = run(r.p, threads, group);
        EXPECT_EQ(parallel.end, serial.end)
            << r.what << ", " << threads << " threads, groups of " << group;
        EXPECT_TRUE(parallel.lines == serial.lines)
            << r.what << ", " << threads << " threads, groups of " << group << ": "
            << parallel.lines.size() << " lines against " << serial.lines.size();
      }
    }
  }
}

TEST(Synthesis, AnErrorInAValueIsRaisedAtItsOwnPlace) {
  // The place of a failure in signal_at is that of its statement, whichever thread met it: the
  // same in both runs, and not the place of the failure in next_instant or after_pass.
  const outcome in_value = run({.fail_signal_at = 5}, 4);
  const outcome in_instant = run({.fail_next_instant = 5}, 4);
  const outcome in_step = run({.fail_after_pass = 5}, 4);
  EXPECT_EQ(in_value, run({.fail_signal_at = 5}, 1));
  EXPECT_EQ(in_value, run({.fail_signal_at = 5}, 1, 1));
  EXPECT_EQ(in_value.end.substr(0, 10), "error 205 ");
  EXPECT_EQ(in_instant.end.substr(0, 10), "error 205 ");
  EXPECT_NE(in_instant.end, in_step.end);
  EXPECT_NE(in_value.end, in_step.end);
  EXPECT_NE(in_value.end, in_instant.end);
}

TEST(Synthesis, ThreadCountFromTheEnvironment) {
  const unsigned machine = std::max(1u, std::thread::hardware_concurrency());
  struct row {
    const char* text;
    unsigned expected;
  } rows[] = {{"1", 1},          {"7", 7},
              {"1024", 1024},    {"0", machine},
              {"1025", machine}, {"-3", machine},
              {"4x", machine},   {"", machine},
              {" 4", machine},   {"99999999999999999999", machine}};
  for (const auto& r : rows) {
    set_thread_count_variable(r.text);
    EXPECT_EQ(console_io::synthesis_threads(), r.expected) << '"' << r.text << '"';
  }
  set_thread_count_variable(nullptr);
  EXPECT_EQ(console_io::synthesis_threads(), machine);
}

}  // namespace
