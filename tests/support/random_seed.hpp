// The seed of every randomised test: CONSOLE_IO_TEST_SEED from the environment when it is set
// (decimal or 0x hexadecimal), otherwise a fresh one for the run. It is printed when first used
// and named in every failure, so that a failing run can be repeated exactly.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>

namespace testing_support {

inline std::uint64_t run_seed() {
  static const std::uint64_t seed = [] {
    std::uint64_t s = 0;
    const char* text = std::getenv("CONSOLE_IO_TEST_SEED");
    if (text != nullptr && *text != '\0') {
      s = std::strtoull(text, nullptr, 0);
    } else {
      std::random_device device;
      s = (std::uint64_t{device()} << 32) | device();
    }
    std::printf("randomised cases from CONSOLE_IO_TEST_SEED=0x%llX\n",
                static_cast<unsigned long long>(s));
    std::fflush(stdout);
    return s;
  }();
  return seed;
}

// "CONSOLE_IO_TEST_SEED=0x...", for failure messages.
inline std::string seed_text() {
  char text[64];
  std::snprintf(text, sizeof text, "CONSOLE_IO_TEST_SEED=0x%llX",
                static_cast<unsigned long long>(run_seed()));
  return text;
}

// A generator of one test's own: the run's seed mixed with a name of the test (FNV-1a), so that
// two tests do not draw the same numbers and each repeats on its own.
inline std::mt19937_64 generator(std::string_view salt) {
  std::uint64_t h = 0xCBF29CE484222325ULL;
  for (char c : salt) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001B3ULL;
  return std::mt19937_64(run_seed() ^ h);
}

}  // namespace testing_support
