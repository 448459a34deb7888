// The record of a run: the values a program computed and showed, each exact, series by series.
//
// A program hands its real48 values to the record as it shows them (console_io::record), and
// the record reaches its files in one form, the CSV of long form:
//
//   series,x,y,x_shown,y_shown
//   Y,0.00001,0.99802672842,0.000,0.99803
//
// x and y are the shortest decimals that read back (by parse_real, and by strtod) to the very
// real48 values; x_shown and y_shown are the digits the line showed, empty for a value typed at
// a prompt. A value that stands alone (F, KG) has an empty x. Pure functions, no I/O.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console_io/console.hpp"
#include "console_io/real48.hpp"
#include "plot_run/programs.hpp"

namespace plot {

std::string_view program_name(program p) noexcept;
std::optional<program> program_by_name(std::string_view name) noexcept;

// One value: x and y as the shortest decimals of their real48 values (x empty for a quantity
// that stands alone), and the digits of the line that showed them.
struct point {
  std::string x;
  std::string y;
  std::string x_shown = {};
  std::string y_shown = {};
  friend bool operator==(const point&, const point&) = default;
};

struct series {
  std::string name;  // ASCII, as the program names the quantity: "Y", "MG", "QD", "S", "A"
  std::vector<point> points;
};

enum class run_end {
  completed,       // the program reached its final wait (or its last line)
  run_time_error,  // a "Runtime error nnn at ssss:oooo." line
  interrupted,     // the interrupt key: "^C"
  cut_short,       // the output stops before the program's last line
};

struct record {
  program source = program::fft_demo;
  run_end end = run_end::completed;
  int error_code = 0;  // the number of the run-time error, with run_end::run_time_error
  std::vector<series> all;
  // Series of more points than a picture shows were reduced to their extremes (reduce()).
  bool reduced = false;

  const series* find(std::string_view name) const noexcept;
  series& named(std::string_view name);
};

// The end of a run from the status it ended with.
void set_end(record& r, int status) noexcept;

// The shortest decimal (in the form "%.*g" writes) that parse_real reads back to `v`: the
// exact double of a real48 rounded to 1, 2, ... significant digits until one reads back.
std::string shortest_decimal(console_io::real48 v);

// The first line of the CSV, with its line end (LF).
inline constexpr std::string_view csv_header = "series,x,y,x_shown,y_shown\n";

// A value handed over, as the record keeps it.
point to_point(const console_io::recorded_value& v);

// The CSV row of one point of a series, with its line end.
std::string csv_row(std::string_view series_name, const point& p);

// The whole record as CSV.
std::string csv_text(const record& r);

// Reads a CSV the programs wrote into `into` (appending its rows to its series): false with
// `error` set (naming the line) when it is not one.
bool read_csv(std::string_view text, record& into, std::string& error);

// The series of one picture reduced to at most `columns` buckets each, keeping in every bucket
// its first and last point, its lowest and its highest, in their order: every extreme stays at
// the resolution drawn. Streams: points go in one at a time, in the order of the run, each with
// what it carries (a point, or a value not yet written out) and its y.
template <class Payload>
class basic_reduction {
 public:
  explicit basic_reduction(std::size_t columns = 2048) : columns_(columns + columns % 2) {}

  void add(std::string_view series_name, Payload p, double y) {
    stream* s = nullptr;
    for (stream& candidate : streams_) {
      if (candidate.name == series_name) s = &candidate;
    }
    if (s == nullptr) s = &streams_.emplace_back(stream{std::string(series_name), {}, 1, 0});
    if (s->buckets.empty() || s->in_last == s->per_bucket) {
      if (s->buckets.size() == columns_) {
        // Every bucket is full: pairs become one, each standing for twice the points.
        for (std::size_t i = 0; i < columns_ / 2; ++i) {
          if (i != 0) s->buckets[i] = std::move(s->buckets[2 * i]);
          merge(s->buckets[i], s->buckets[2 * i + 1]);
        }
        s->buckets.resize(columns_ / 2);
        s->per_bucket *= 2;
      }
      s->buckets.emplace_back();
      s->in_last = 0;
    }
    bucket one;
    one.points.push_back(kept{std::move(p), y});
    merge(s->buckets.back(), one);
    ++s->in_last;
  }

  // Calls f(series name, payload) for every point kept, series after series, in order.
  template <class F>
  void each(F&& f) const {
    for (const stream& s : streams_) {
      for (const bucket& b : s.buckets) {
        for (const kept& k : b.points) f(s.name, k.p);
      }
    }
  }

  // Whether some series lost points.
  bool reduced() const noexcept {
    for (const stream& s : streams_) {
      if (s.per_bucket > 1) return true;
    }
    return false;
  }

 private:
  struct kept {
    Payload p;
    double y = 0;
  };
  struct bucket {
    std::vector<kept> points;  // first, lowest, highest, last: at most four, in run order
  };
  struct stream {
    std::string name;
    std::vector<bucket> buckets;
    std::size_t per_bucket = 1;  // points a bucket stands for; doubles when the buckets fill
    std::size_t in_last = 0;     // points gone into the last bucket
  };

  static void merge(bucket& into, bucket& from) {
    for (kept& k : from.points) into.points.push_back(std::move(k));
    if (into.points.size() <= 4) return;
    std::vector<kept>& all = into.points;
    std::size_t lo = 0, hi = 0;
    for (std::size_t i = 1; i < all.size(); ++i) {
      if (all[i].y < all[lo].y) lo = i;
      if (all[i].y > all[hi].y) hi = i;
    }
    std::vector<kept> out;
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (i == 0 || i == lo || i == hi || i + 1 == all.size()) out.push_back(std::move(all[i]));
    }
    all = std::move(out);
  }

  std::size_t columns_;
  std::vector<stream> streams_;
};

// The reduction of points already written out.
class reduction : public basic_reduction<point> {
 public:
  using basic_reduction<point>::basic_reduction;
  void into(record& r) const;
};

// The record with each series reduced as a reduction of `columns` buckets reduces it.
record reduced(const record& r, std::size_t columns = 2048);

}  // namespace plot
