// The preconditions that the kernels argue in their comments are asserted, and the sanitizer
// build keeps the asserts on: a caller that breaks one stops there instead of computing a value
// that is wrong in its last bits.
#include <gtest/gtest.h>

#include "console_io/real48.hpp"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CONSOLE_IO_TEST_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define CONSOLE_IO_TEST_SANITIZED 1
#endif

#if defined(CONSOLE_IO_TEST_SANITIZED) && defined(NDEBUG)
#error "the sanitizer build must keep the asserts on"
#endif

namespace {

#if !defined(NDEBUG)

using console_io::real48;
using namespace console_io::detail;

TEST(AssertionDeathTest, AdditionToTheLargerTakesOnlyTheSmallerFirst) {
  const unpacked two = unpack(real48(2)), three = unpack(real48(3)), four = unpack(real48(4));
  const unpacked minus_one = unpack(-real48(1));
  // 3 + 2: like signs, the same exponent: allowed.
  EXPECT_EQ(pack(add_to_larger(three, two).value), real48(5));
  EXPECT_DEATH((void)add_to_larger(four, two), "") << "p has the larger exponent";
  // -1 + 2: unlike signs one exponent apart, with |2| - |1| at half of 2's binade: allowed.
  EXPECT_EQ(pack(add_to_larger(minus_one, two).value), real48(1));
  // -3 + 2 cancels a place more than allowed: p's exponent equals c's with the other sign.
  EXPECT_DEATH((void)add_to_larger(negate(three), two), "");
  EXPECT_DEATH((void)add_to_larger(two, unpacked{}), "") << "c is zero";
}

TEST(AssertionDeathTest, RoundAndPackTakesANormalisedSignificand) {
  EXPECT_DEATH((void)round_and_pack(0, 129, leading_one >> 1), "");
  EXPECT_DEATH((void)round_and_pack(0, 129, leading_one << 1), "");
  EXPECT_EQ(pack(round_and_pack(0, 129, leading_one).value), real48(1));
}

TEST(AssertionDeathTest, AnIntegerConvertsOnlyBelowTwoToThe40) {
  EXPECT_DEATH((void)from_magnitude(0, std::uint64_t{1} << 40), "");
  EXPECT_DEATH((void)from_magnitude(0, 0), "");
}

#endif

}  // namespace
