// The addition of a value known to be the larger against the general addition, over every kind
// of operand pair it is allowed: a zero smaller operand, the same exponent with the same sign, one
// place below with the other sign where at most one place cancels, two or more places below with
// either sign, and gaps past the 40 bits of alignment.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "console_io/real48.hpp"
#include "random_seed.hpp"

namespace {

using console_io::real48;
using console_io::detail::add;
using console_io::detail::add_to_larger;
using console_io::detail::pack;
using console_io::detail::unpack;

TEST(SeriesKernel, AddToLargerMatchesAdd) {
  std::mt19937_64 rng = testing_support::generator("SeriesKernel.AddToLargerMatchesAdd");
  constexpr std::uint64_t field = (std::uint64_t{1} << 47) - 256;  // fraction bits 8..46
  int failures = 0;
  for (int i = 0; i < 2'000'000 && failures < 5; ++i) {
    const std::uint64_t bits = rng();
    // Fractions near a power of two take part often: they are where a difference drops a place.
    std::uint64_t fc = bits & field, fp = (bits >> 17) & field;
    if ((bits & 7) == 0) fc = (bits & 0x100) != 0 ? 0 : field;
    const bool sc = (bits >> 60) & 1, sp = (bits >> 61) & 1;
    const unsigned ec = 2 + static_cast<unsigned>(rng() % 254);
    const unsigned min_gap = sc == sp ? 0 : 1;
    const unsigned gap = min_gap + static_cast<unsigned>(rng() % 50);
    const std::uint64_t wc = ec | fc | (std::uint64_t{sc} << 47);
    const std::uint64_t wp =
        (i % 97 == 0 || gap >= ec) ? 0 : (ec - gap) | fp | (std::uint64_t{sp} << 47);
    if (sc != sp && gap == 1 && wp != 0) {
      // |c| - |p| below half the power of two under |c| cancels more than one place.
      const std::uint64_t mc = fc | (std::uint64_t{1} << 47), mp = fp | (std::uint64_t{1} << 47);
      if (2 * mc - mp < (std::uint64_t{1} << 47)) continue;
    }
    const auto p = unpack(real48::from_word(wp)), c = unpack(real48::from_word(wc));
    const auto general = add(p, c);
    const auto special = add_to_larger(p, c);
    const std::uint64_t general_word = pack(general.value).word();
    const std::uint64_t special_word = pack(special.value).word();
    if (general_word != special_word || general.error != special.error) {
      ++failures;
      ADD_FAILURE() << std::hex << "p " << wp << " c " << wc << ": add " << general_word << "/"
                    << general.error << ", add_to_larger " << special_word << "/" << special.error
                    << std::dec << "; " << testing_support::seed_text();
    }
  }
}

}  // namespace

namespace {

using console_io::detail::add_branchless;
using console_io::detail::unpacked;

// The branch-free addition of the argument reductions against the general addition: operands
// close in magnitude and of either sign (cancellations of every depth, down to zero and below the
// smallest exponent), far apart, zeros, and the zero significand under an exponent that the
// fractional part subtracts for an argument below 1.
TEST(SeriesKernel, AddBranchlessMatchesAdd) {
  std::mt19937_64 rng = testing_support::generator("SeriesKernel.AddBranchlessMatchesAdd");
  constexpr std::uint64_t field = (std::uint64_t{1} << 47) - 256;  // fraction bits 8..46
  int failures = 0;
  for (int i = 0; i < 2'000'000 && failures < 5; ++i) {
    const std::uint64_t bits = rng();
    const unsigned ex = 1 + static_cast<unsigned>(rng() % 255);
    const unsigned kind = static_cast<unsigned>(bits % 8);
    const int gap = kind < 4 ? static_cast<int>(rng() % 3) - 1 : static_cast<int>(rng() % 101) - 50;
    const int ey_signed = static_cast<int>(ex) + gap;
    const unsigned ey = ey_signed < 1     ? 1
                        : ey_signed > 255 ? 255
                                          : static_cast<unsigned>(ey_signed);
    std::uint64_t fx = rng() & field, fy = rng() & field;
    if (kind == 1) fy = (fx ^ ((rng() & 0xFFFF) << 8)) & field;  // deep cancellation
    const std::uint64_t wx = ex | fx | ((bits >> 60 & 1) << 47);
    const std::uint64_t wy = ey | fy | ((bits >> 61 & 1) << 47);
    unpacked x = unpack(real48::from_word(wx)), y = unpack(real48::from_word(wy));
    if (kind == 6) y = {};
    if (kind == 7) y = {0, x.exponent, static_cast<std::uint32_t>(bits >> 62 & 1)};
    const auto general = add(x, y.significand == 0 ? unpacked{} : y);
    const auto special = add_branchless(x, y);
    const std::uint64_t general_word = pack(general.value).word();
    const std::uint64_t special_word = pack(special.value).word();
    if (general_word != special_word || general.error != special.error) {
      ++failures;
      ADD_FAILURE() << std::hex << "x " << wx << " y " << wy << " kind " << kind << ": add "
                    << general_word << "/" << general.error << ", add_branchless " << special_word
                    << "/" << special.error << std::dec << "; " << testing_support::seed_text();
    }
  }
}

}  // namespace
