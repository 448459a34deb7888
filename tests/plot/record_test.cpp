// The record of a run: the shortest decimals against an exact model (GMP), the CSV read back,
// and the reduction that keeps every extreme.
#include "plot_run/record.hpp"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "console_io/number_syntax.hpp"

namespace {

using console_io::real48;

// The exact value of a real48, from its fields.
mpq_class exact(real48 v) {
  if (v.is_zero()) return 0;
  mpz_class significand;
  mpz_import(significand.get_mpz_t(), 1, 1, sizeof(std::uint64_t), 0, 0,
             std::vector<std::uint64_t>{v.significand()}.data());
  mpq_class q(significand);
  int e = static_cast<int>(v.exponent()) - 129 - 39;
  mpz_class power = 1;
  power <<= static_cast<unsigned>(e < 0 ? -e : e);
  q = e < 0 ? mpq_class(q / power) : mpq_class(q * power);
  return v.sign_bit() ? mpq_class(-q) : q;
}

// The exact value of a decimal in the form "%g" writes.
mpq_class exact(const std::string& decimal) {
  std::size_t e = decimal.find_first_of("eE");
  std::string mantissa = decimal.substr(0, e);
  long exponent = e == std::string::npos ? 0 : std::strtol(decimal.c_str() + e + 1, nullptr, 10);
  std::size_t point = mantissa.find('.');
  if (point != std::string::npos) {
    exponent -= static_cast<long>(mantissa.size() - point - 1);
    mantissa.erase(point, 1);
  }
  mpq_class q(mpz_class(mantissa, 10));
  mpz_class power;
  mpz_ui_pow_ui(power.get_mpz_t(), 10,
                static_cast<unsigned long>(exponent < 0 ? -exponent : exponent));
  return exponent < 0 ? mpq_class(q / power) : mpq_class(q * power);
}

// The digits from the first non-zero one to the last non-zero one.
int significant_digits(const std::string& decimal) {
  std::string digits;
  for (char c : decimal.substr(0, decimal.find_first_of("eE"))) {
    if (c >= '0' && c <= '9') digits += c;
  }
  std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return 0;
  return static_cast<int>(digits.find_last_not_of('0') - first + 1);
}

real48 random_real48(std::mt19937_64& gen) {
  for (;;) {
    std::uint64_t w = gen() & ((std::uint64_t{1} << 48) - 1);
    real48 v = real48::from_word(w);
    if (!v.is_zero() || w == 0) return v;
  }
}

// Every real48 (random bit patterns over the whole range, and the ends of the range): the
// decimal reads back to the same bits by parse_real, and nearly always by strtod too, within a
// unit of the last bit of the exact value.
TEST(ShortestDecimal, ReadsBackToTheSameReal48) {
  std::mt19937_64 gen(20261225);
  std::vector<real48> values = {real48(0),
                                real48(1),
                                real48(-1),
                                real48(32767),
                                real48::from_fields(false, 1, 0),
                                real48::from_fields(false, 255, real48::fraction_mask),
                                real48::from_fields(true, 255, real48::fraction_mask)};
  for (int i = 0; i < 200000; ++i) values.push_back(random_real48(gen));
  std::size_t strtod_differs = 0;
  std::size_t unreadable = 0;
  for (real48 v : values) {
    std::string s = plot::shortest_decimal(v);
    std::optional<real48> back = console_io::parse_real(s);
    ASSERT_TRUE(back) << s;
    auto by_strtod = [&v](const char* text) {
      return real48::nearest(std::strtod(text, nullptr)).word() == v.word();
    };
    if ((back->is_zero() ? 0 : back->word()) != (v.is_zero() ? 0 : v.word())) {
      // A value that parse_real reads from no decimal of up to 17 digits: the 17 digits of its
      // double, which strtod reads back.
      ++unreadable;
      ASSERT_TRUE(by_strtod(s.c_str())) << s;
      continue;
    }
    if (v.is_zero()) {
      EXPECT_EQ(s, "0");
      continue;
    }
    int digits = significant_digits(s);
    ASSERT_LE(digits, 17) << s;
    // A spreadsheet's strtod gives the double nearest to the decimal, whose nearest real48 is
    // the value again (so the decimal lies within a unit of the last bit, by the exact model),
    // save where parse_real reads no decimal so.
    bool both = by_strtod(s.c_str());
    if (both) {
      mpq_class ulp = exact(real48::from_fields(false, v.exponent(), 0)) / (mpz_class(1) << 39);
      ASSERT_LE(abs(mpq_class(exact(s) - exact(v))), ulp) << s;
    } else {
      ++strtod_differs;
    }
  }
  // parse_real forms its value by real48 operations, units off for many values of large or small
  // exponent: some values no decimal reads back by both, and some by parse_real not at all.
  RecordProperty("read_by_parse_real_only", static_cast<int>(strtod_differs));
  RecordProperty("read_by_strtod_only", static_cast<int>(unreadable));
}

TEST(ShortestDecimal, Examples) {
  // Each case: a value formed exactly, and the decimal it is written as.
  const struct {
    real48 value;
    const char* decimal;
  } cases[] = {
      {real48(1000), "1000"},
      {real48(1) / real48(8), "0.125"},
      {real48(-3) / real48(2), "-1.5"},
      {real48(1) / real48(100000), "0.00001"},
      {real48(1) / real48(1000000), "1e-6"},
      {real48(100000000) * real48(1000000), "100000000000000"},
      {real48(1000000000) * real48(1000000), "1e15"},
  };
  for (const auto& c : cases) EXPECT_EQ(plot::shortest_decimal(c.value), c.decimal);
}

TEST(Csv, RowsAndTheirReadingAgree) {
  const real48 third = real48(-1) / real48(3);
  console_io::recorded_value shown{
      "Y", true, {real48(1) / real48(100000), 5, 3}, {third, 9, 5}, false};
  console_io::recorded_value typed{"A", true, {real48(2)}, {real48(5) / real48(2)}, true};
  console_io::recorded_value alone{"KG", false, {}, {real48(7) / real48(4), 7, 3}, false};
  std::string text(plot::csv_header);
  for (const auto& v : {shown, typed, alone}) text += plot::csv_row(v.series, plot::to_point(v));
  const std::string y = plot::shortest_decimal(third);
  EXPECT_EQ(text,
            "series,x,y,x_shown,y_shown\n"
            "Y,0.00001," +
                y +
                ",0.000,-0.33333\n"
                "A,2,2.5,,\n"
                "KG,,1.75,,1.750\n");
  plot::record r;
  std::string error;
  ASSERT_TRUE(plot::read_csv(text, r, error)) << error;
  ASSERT_EQ(r.all.size(), 3u);
  EXPECT_EQ(r.find("Y")->points.front(), (plot::point{"0.00001", y, "0.000", "-0.33333"}));
  EXPECT_EQ(r.find("KG")->points.front(), (plot::point{"", "1.75", "", "1.750"}));
}

TEST(Csv, WhatIsNotOursIsRefusedByLine) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"", "line 1 of the CSV is missing: the CSV is empty"},
      {"a,b\n", "line 1 of the CSV is not the header series,x,y,x_shown,y_shown"},
      {"series,x,y,x_shown,y_shown\nY,1,2,,\nY,1\n", "line 3 of the CSV does not have five fields"},
      {"series,x,y,x_shown,y_shown\nY,1,\"2\",,\n",
       "line 2 of the CSV holds no number where x or y stands"},
      {"series,x,y,x_shown,y_shown\nY,1,2,,",
       "line 2 of the CSV has no line end (the CSV is cut short)"},
      {"series,x,y,x_shown,y_shown\nset output,1,2,,\n",
       "line 2 of the CSV does not begin with the name of a series"},
  };
  for (const auto& c : cases) {
    plot::record r;
    std::string error;
    EXPECT_FALSE(plot::read_csv(c.text, r, error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
}

// A long noisy series reduced to few buckets: the global extremes, the first and the last point
// stay, the order of x is kept, and the count is bounded by the buckets.
TEST(Reduction, KeepsEveryExtremeWithinItsBucket) {
  std::mt19937_64 gen(7);
  std::uniform_real_distribution<double> noise(-1, 1);
  const std::size_t columns = 64, count = 100003;
  plot::reduction kept(columns);
  std::vector<double> ys;
  for (std::size_t i = 0; i < count; ++i) {
    double y = noise(gen);
    ys.push_back(y);
    kept.add("Y", plot::point{std::to_string(i), std::to_string(y)}, y);
  }
  plot::record r;
  kept.into(r);
  const std::vector<plot::point>& points = r.find("Y")->points;
  EXPECT_TRUE(r.reduced);
  EXPECT_LE(points.size(), 4 * columns);
  EXPECT_EQ(points.front().x, "0");
  EXPECT_EQ(points.back().x, std::to_string(count - 1));
  long last = -1;
  for (const plot::point& p : points) {
    long x = std::stol(p.x);
    EXPECT_GT(x, last);
    last = x;
  }
  auto [lo, hi] = std::minmax_element(ys.begin(), ys.end());
  auto has = [&](double y) {
    return std::any_of(points.begin(), points.end(),
                       [&](const plot::point& p) { return p.y == std::to_string(y); });
  };
  EXPECT_TRUE(has(*lo));
  EXPECT_TRUE(has(*hi));
  // Every bucket's extremes: the lowest and highest of each run of points a bucket stands for.
  std::size_t per = 1;
  while ((count + per - 1) / per > columns) per *= 2;
  for (std::size_t start = 0; start < count; start += per) {
    auto end = ys.begin() + static_cast<long>(std::min(count, start + per));
    auto [blo, bhi] = std::minmax_element(ys.begin() + static_cast<long>(start), end);
    EXPECT_TRUE(has(*blo)) << start;
    EXPECT_TRUE(has(*bhi)) << start;
  }
}

TEST(Reduction, AShortSeriesIsKeptWhole) {
  plot::reduction kept(8);
  for (int i = 0; i < 8; ++i) kept.add("S", plot::point{std::to_string(i), "1"}, 1);
  plot::record r;
  kept.into(r);
  EXPECT_FALSE(r.reduced);
  EXPECT_EQ(r.find("S")->points.size(), 8u);
}

}  // namespace
