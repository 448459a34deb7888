// The forms of the product and the quotient for targets without 128-bit multiplication and
// division (the page), against the 128-bit arithmetic, on millions of random significands and
// on the edges: the smallest and largest significands and dividends, and quotients next to an
// integer. CONSOLE_IO_TEST_SEED sets the seed, which a failure prints.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "console_io/real48.hpp"
#include "random_seed.hpp"

namespace {

__extension__ using u128 = unsigned __int128;

std::uint64_t exact_quotient(std::uint64_t n, std::uint64_t d) {
  return static_cast<std::uint64_t>((static_cast<u128>(n) << 48) / d);
}
std::uint64_t exact_product(std::uint64_t a, std::uint64_t b) {
  return static_cast<std::uint64_t>((static_cast<u128>(a) * b) >> 32);
}

constexpr std::uint64_t low47 = (std::uint64_t{1} << 47) - 1;

TEST(NarrowArithmetic, TheDividerGivesTheExactQuotient) {
  std::mt19937_64 rng = testing_support::generator("NarrowArithmetic.TheDivider");
  int failures = 0;
  auto check = [&](std::uint64_t n, std::uint64_t d) {
    const std::uint64_t got = console_io::detail::scaled_quotient_by_divider(n, d);
    if (got != exact_quotient(n, d) && ++failures <= 5)
      ADD_FAILURE() << "n " << n << ", d " << d << ": " << got << " against "
                    << exact_quotient(n, d) << "; " << testing_support::seed_text();
  };
  for (int i = 0; i < 10'000'000; ++i) {
    const std::uint64_t d = (std::uint64_t{1} << 47) | (rng() & low47);
    // Dividends of the working form (leading one at bit 47) mostly, any below 2^48 otherwise.
    const std::uint64_t n = (i & 7) == 0 ? rng() >> 16 : (std::uint64_t{1} << 47) | (rng() & low47);
    check(n & ~std::uint64_t{0xFF}, d & ~std::uint64_t{0xFF});
    check(n, d);
  }
  // Quotients that are integers or next to one: n = q * d / 2^48 for q with low bits cleared.
  for (int i = 0; i < 1'000'000; ++i) {
    const std::uint64_t d = (std::uint64_t{1} << 47) | (rng() & low47);
    const std::uint64_t q = (std::uint64_t{1} << 47) | (rng() & low47);
    const auto n = static_cast<std::uint64_t>((static_cast<u128>(q) * d) >> 48);
    for (std::uint64_t m : {n - 1, n, n + 1})
      if ((m >> 48) == 0) check(m, d);
  }
  const std::vector<std::uint64_t> edges = {
      0, 1, std::uint64_t{1} << 47, (std::uint64_t{1} << 48) - 1, (std::uint64_t{1} << 48) - 256};
  for (std::uint64_t n : edges)
    for (std::uint64_t d :
         {std::uint64_t{1} << 47, (std::uint64_t{1} << 48) - 1, (std::uint64_t{1} << 48) - 256})
      check(n, d);
  EXPECT_EQ(failures, 0);
}

TEST(NarrowArithmetic, TwoMultipliesGiveTheExactProduct) {
  std::mt19937_64 rng = testing_support::generator("NarrowArithmetic.TwoMultiplies");
  int failures = 0;
  constexpr std::uint64_t low39 = (std::uint64_t{1} << 39) - 1;
  auto check = [&](std::uint64_t a, std::uint64_t b) {
    const std::uint64_t got = console_io::detail::product_over_2_32_by_halves(a, b);
    if (got != exact_product(a, b) && ++failures <= 5)
      ADD_FAILURE() << "a " << a << ", b " << b << ": " << got << " against " << exact_product(a, b)
                    << "; " << testing_support::seed_text();
  };
  for (int i = 0; i < 10'000'000; ++i)
    check((std::uint64_t{1} << 39) | (rng() & low39), (std::uint64_t{1} << 39) | (rng() & low39));
  for (std::uint64_t a : {std::uint64_t{0}, std::uint64_t{1} << 39, (std::uint64_t{1} << 40) - 1})
    for (std::uint64_t b : {std::uint64_t{0}, std::uint64_t{1} << 39, (std::uint64_t{1} << 40) - 1})
      check(a, b);
  EXPECT_EQ(failures, 0);
}

}  // namespace
