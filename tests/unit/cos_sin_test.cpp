// cos_sin against cos and sin, bit for bit: random arguments of every size and sign, the edges
// of the reductions (multiples of pi/2 and 2pi and their neighbours, the series threshold), and
// zeros with stray bytes. CONSOLE_IO_TEST_SEED sets the seed, which a failure prints.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "console_io/elementary.hpp"
#include "console_io/real48.hpp"
#include "random_seed.hpp"
#include "test_support.hpp"

namespace {

using console_io::real48;
using testing_support::hex;

void expect_both(real48 x, int& failures) {
  const console_io::cos_and_sin both = console_io::cos_sin(x);
  const real48 c = console_io::cos(x), s = console_io::sin(x);
  if (both.cos.bytes() != c.bytes() || both.sin.bytes() != s.bytes()) {
    if (++failures <= 5)
      ADD_FAILURE() << "x " << hex(x) << ": cos_sin " << hex(both.cos) << " / " << hex(both.sin)
                    << ", cos and sin " << hex(c) << " / " << hex(s) << "; "
                    << testing_support::seed_text();
  }
}

TEST(CosSin, TheSameBitsAsCosAndSin) {
  std::mt19937_64 rng = testing_support::generator("CosSin.TheSameBitsAsCosAndSin");
  int failures = 0;
  for (int i = 0; i < 1'000'000; ++i) {
    const std::uint64_t bits = rng();
    // Exponents of the programs' phases most of the time, any exponent otherwise.
    const unsigned e = (bits & 3) == 0 ? 1 + static_cast<unsigned>(rng() % 255)
                                       : 100 + static_cast<unsigned>(rng() % 60);
    expect_both(real48::from_fields((bits >> 2) & 1, e, rng() & real48::fraction_mask), failures);
  }
  // Around multiples of pi/2 and 2pi, at the series threshold, and zeros.
  std::vector<real48> edges = {real48{}, testing_support::bytes("00 12 34 56 78 9A"),
                               testing_support::bytes("6C 00 00 00 00 00"),
                               testing_support::bytes("6B FF FF FF FF 7F")};
  for (int k = -40; k <= 40; ++k) edges.push_back(real48(k) * console_io::half_pi);
  for (const real48 base : std::vector<real48>(edges)) {
    for (int step = -3; step <= 3; ++step) {
      const std::uint64_t w = base.word();
      edges.push_back(real48::from_word(w + static_cast<std::uint64_t>(step * 256)));
    }
  }
  for (const real48 x : edges) {
    expect_both(x, failures);
    expect_both(-x, failures);
  }
  EXPECT_EQ(failures, 0) << testing_support::seed_text();
}

}  // namespace
