// Helpers shared by the unit tests: readable real48 values and an observable run-time error.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <string_view>

#include "console_io/real48.hpp"
#include "console_io/run_error.hpp"

namespace console_io {

// gtest prints a real48 as its bytes and the double it stands for.
inline void PrintTo(const real48& x, std::ostream* os) {
  char text[64];
  auto b = x.bytes();
  std::snprintf(text, sizeof text, "%02X %02X %02X %02X %02X %02X (%.17g)", b[0], b[1], b[2], b[3],
                b[4], b[5], x.to_double());
  *os << text;
}

}  // namespace console_io

namespace testing_support {

// A real48 from its bytes written in hexadecimal, "81 00 00 00 00 00".
inline console_io::real48 bytes(std::string_view hex) {
  console_io::real48::bytes_type b{};
  int n = 0;
  for (std::size_t i = 0; i + 1 < hex.size() + 1 && n < 6;) {
    while (i < hex.size() && hex[i] == ' ') ++i;
    if (i + 2 > hex.size()) break;
    b[static_cast<std::size_t>(n++)] =
        static_cast<std::uint8_t>(std::stoul(std::string(hex.substr(i, 2)), nullptr, 16));
    i += 2;
  }
  EXPECT_EQ(n, 6) << "six bytes expected in \"" << hex << "\"";
  return console_io::real48::from_bytes(b);
}

// Six bytes of a real48 as "81 00 00 00 00 00", for comparing against such texts.
inline std::string hex(console_io::real48 x) {
  auto b = x.bytes();
  char text[24];
  std::snprintf(text, sizeof text, "%02X %02X %02X %02X %02X %02X", b[0], b[1], b[2], b[3], b[4],
                b[5]);
  return text;
}

// The run-time error an operation raised, thrown by the handler that the fixture installs.
struct run_error_raised {
  int code;
  console_io::error_place place;
};

inline void throwing_handler(int code, console_io::error_place place) {
  throw run_error_raised{code, place};
}

// While alive, run-time errors throw run_error_raised instead of ending the process.
class observe_run_errors {
 public:
  observe_run_errors() : previous_(console_io::set_run_error_handler(throwing_handler)) {}
  ~observe_run_errors() { console_io::set_run_error_handler(previous_); }
  observe_run_errors(const observe_run_errors&) = delete;
  observe_run_errors& operator=(const observe_run_errors&) = delete;

 private:
  console_io::run_error_handler previous_;
};

// The error number that f raised, or 0 when it completed.
template <class F>
int error_of(F&& f) {
  observe_run_errors guard;
  try {
    f();
  } catch (const run_error_raised& e) {
    return e.code;
  }
  return 0;
}

}  // namespace testing_support
