// The kernels of many lanes at once (AVX2, AVX-512) against the scalar kernels, bit for bit and
// failure for failure, on millions of random operand sets: exponents of every size and close
// ones (cancellation, alignment past the field), results that overflow and underflow, zeros;
// arguments of cos and sin of every size, and the edges of their reductions. Also the group's
// operators outside a synthesis: the first failing lane's error raised at the statement's place.
// CONSOLE_IO_TEST_SEED sets the seed, which a failure prints.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "console_io/real48.hpp"
#include "console_io/real48_group.hpp"
#include "random_seed.hpp"
#include "test_support.hpp"

namespace {

using console_io::real48;
using console_io::real48_group;
using console_io::detail::group_capacity;
using console_io::detail::group_kernel_table;
using console_io::detail::group_lanes;
using testing_support::hex;

// The tables this processor can run besides the scalar one.
std::vector<const group_kernel_table*> vector_tables() {
  const console_io::detail::runnable_group_kernels r = console_io::detail::group_kernels_runnable();
  return {r.table + 1, r.table + r.count};
}

real48 random_value(std::mt19937_64& rng, unsigned exponent) {
  const std::uint64_t bits = rng();
  return real48::from_fields((bits & 1) != 0, exponent, bits >> 8);
}

// A group of random values: any exponent, or near `centre` (close operands), or zero.
real48_group random_group(std::mt19937_64& rng, unsigned centre, unsigned spread) {
  real48_group g;
  for (std::size_t i = 0; i < group_capacity; ++i) {
    const std::uint64_t kind = rng() % 16;
    unsigned e = kind == 0 ? 0
                 : kind < 4
                     ? 1 + static_cast<unsigned>(rng() % 255)
                     : static_cast<unsigned>(std::clamp<int>(
                           static_cast<int>(centre) + static_cast<int>(rng() % (2 * spread + 1)) -
                               static_cast<int>(spread),
                           1, 255));
    g.set(i, e == 0 ? real48{} : random_value(rng, e));
    // A zero with stray bytes becomes the one zero of the working form, as unpack() makes it.
  }
  return g;
}

std::string lanes_text(const real48_group& g, std::size_t i) {
  return hex(g[i]);
}

bool same(const group_lanes& a, const group_lanes& b, std::size_t i) {
  return a.significand[i] == b.significand[i] && a.exponent[i] == b.exponent[i] &&
         a.negative[i] == b.negative[i];
}

TEST(GroupKernels, TheVectorFormsGiveTheScalarBits) {
  const auto tables = vector_tables();
  if (tables.empty()) GTEST_SKIP() << "no vector instruction set on this processor";
  std::mt19937_64 rng = testing_support::generator("GroupKernels.TheVectorFormsGiveTheScalarBits");
  const group_kernel_table& scalar = console_io::detail::scalar_group_kernels;
  int failures = 0;
  auto report = [&](const char* table, const char* op, const real48_group& x, const real48_group& y,
                    std::size_t i) {
    if (++failures <= 8)
      ADD_FAILURE() << table << " " << op << " lane " << i << ": x " << lanes_text(x, i) << ", y "
                    << lanes_text(y, i) << "; " << testing_support::seed_text();
  };
  for (int round = 0; round < 40'000; ++round) {
    // Operands near each other, near the ends of the range, or of the programs' sizes.
    const unsigned centre = static_cast<unsigned>(round % 3 == 0   ? 1 + rng() % 255
                                                  : round % 3 == 1 ? (rng() & 1 ? 4 : 252)
                                                                   : 129);
    const unsigned spread = static_cast<unsigned>(rng() % 3 == 0 ? 1 : 1 + rng() % 44);
    const real48_group x = random_group(rng, centre, spread);
    const real48_group y = random_group(rng, centre, spread);
    // Phases: the programs' sizes mostly, any size otherwise.
    const real48_group t = random_group(rng, round % 4 == 0 ? 1 + rng() % 255 : 100 + rng() % 60,
                                        round % 2 == 0 ? 2 : 30);
    real48_group sum, product, c, s, cos_only;
    const std::uint32_t sum_failed = scalar.add(x.lanes(), y.lanes(), sum.lanes());
    const std::uint32_t product_failed = scalar.mul(x.lanes(), y.lanes(), product.lanes());
    scalar.cos_sin(t.lanes(), c.lanes(), s.lanes());
    scalar.cos(t.lanes(), cos_only.lanes());
    for (const group_kernel_table* table : tables) {
      real48_group v_sum, v_product, v_c, v_s, v_cos;
      const std::uint32_t v_sum_failed = table->add(x.lanes(), y.lanes(), v_sum.lanes());
      const std::uint32_t v_product_failed = table->mul(x.lanes(), y.lanes(), v_product.lanes());
      table->cos_sin(t.lanes(), v_c.lanes(), v_s.lanes());
      table->cos(t.lanes(), v_cos.lanes());
      for (std::size_t i = 0; i < group_capacity; ++i) {
        const std::uint32_t bit = std::uint32_t{1} << i;
        if (!same(v_sum.lanes(), sum.lanes(), i) || (v_sum_failed & bit) != (sum_failed & bit))
          report(table->name, "add", x, y, i);
        if (!same(v_product.lanes(), product.lanes(), i) ||
            (v_product_failed & bit) != (product_failed & bit))
          report(table->name, "mul", x, y, i);
        if (!same(v_c.lanes(), c.lanes(), i) || !same(v_s.lanes(), s.lanes(), i))
          report(table->name, "cos_sin", t, t, i);
        if (!same(v_cos.lanes(), cos_only.lanes(), i)) report(table->name, "cos", t, t, i);
      }
    }
  }
  EXPECT_EQ(failures, 0);
}

TEST(GroupKernels, TheScalarFormsAreTheOperationsOfTheType) {
  // The reference itself: each lane of the scalar table is the type's operation.
  std::mt19937_64 rng = testing_support::generator("GroupKernels.TheScalarFormsAreTheOperations");
  const group_kernel_table& scalar = console_io::detail::scalar_group_kernels;
  for (int round = 0; round < 2000; ++round) {
    const real48_group x = random_group(rng, 129, 45), y = random_group(rng, 129, 45);
    real48_group sum, product, c, s;
    const std::uint32_t sum_failed = scalar.add(x.lanes(), y.lanes(), sum.lanes());
    const std::uint32_t product_failed = scalar.mul(x.lanes(), y.lanes(), product.lanes());
    scalar.cos_sin(x.lanes(), c.lanes(), s.lanes());
    for (std::size_t i = 0; i < group_capacity; ++i) {
      const console_io::arith_result a = console_io::try_add(x[i], y[i]);
      const console_io::arith_result m = console_io::try_mul(x[i], y[i]);
      ASSERT_EQ(hex(sum[i]), hex(a.value));
      ASSERT_EQ((sum_failed >> i) & 1, a.error != 0 ? 1u : 0u);
      ASSERT_EQ(hex(product[i]), hex(m.value));
      ASSERT_EQ((product_failed >> i) & 1, m.error != 0 ? 1u : 0u);
      ASSERT_EQ(hex(c[i]), hex(console_io::cos(x[i])));
      ASSERT_EQ(hex(s[i]), hex(console_io::sin(x[i])));
    }
  }
}

TEST(GroupKernels, TheEdgesOfTheReductions) {
  const auto tables = vector_tables();
  if (tables.empty()) GTEST_SKIP() << "no vector instruction set on this processor";
  const group_kernel_table& scalar = console_io::detail::scalar_group_kernels;
  // Multiples of pi/2 and 2pi, their neighbours by a unit of the last place, and the threshold.
  std::vector<real48> edges;
  for (int k = -40; k <= 40; ++k) {
    const real48 m = real48(k) * console_io::half_pi;
    for (int d = -2; d <= 2; ++d)
      if (!m.is_zero())
        edges.push_back(real48::from_word(
            m.word() + (static_cast<std::uint64_t>(static_cast<std::int64_t>(d)) << 8)));
  }
  for (unsigned e = 100; e <= 112; ++e) {
    edges.push_back(real48::from_fields(false, e, 0));
    edges.push_back(real48::from_fields(true, e, real48::fraction_mask));
  }
  for (std::size_t start = 0; start < edges.size(); start += group_capacity) {
    real48_group t;
    for (std::size_t i = 0; i < group_capacity && start + i < edges.size(); ++i)
      t.set(i, edges[start + i]);
    real48_group c, s;
    scalar.cos_sin(t.lanes(), c.lanes(), s.lanes());
    for (const group_kernel_table* table : tables) {
      real48_group v_c, v_s;
      table->cos_sin(t.lanes(), v_c.lanes(), v_s.lanes());
      for (std::size_t i = 0; i < group_capacity; ++i) {
        EXPECT_TRUE(same(v_c.lanes(), c.lanes(), i) && same(v_s.lanes(), s.lanes(), i))
            << table->name << " at " << hex(t[i]);
      }
    }
  }
}

// Outside a synthesis the first failing lane's error is raised, at the place of the statement.
TEST(GroupKernels, AFailingLaneOutsideASynthesisRaisesAtOnce) {
  const real48 largest = testing_support::bytes("FF FF FF FF FF 7F");
  real48_group x;
  x.set(3, largest);
  x.set(7, largest);
  testing_support::observe_run_errors errors;
  std::uint32_t first = 0, second = 0;
  try {
    (void)(largest * x);
  } catch (const testing_support::run_error_raised& e) {
    EXPECT_EQ(e.code, console_io::error_overflow);
    first = e.place;
  }
  try {
    (void)(x + x);
  } catch (const testing_support::run_error_raised& e) {
    EXPECT_EQ(e.code, console_io::error_overflow);
    second = e.place;
  }
  EXPECT_NE(first, 0u);
  EXPECT_NE(second, 0u);
  EXPECT_NE(first, second) << "each statement has a place of its own";
}

}  // namespace
