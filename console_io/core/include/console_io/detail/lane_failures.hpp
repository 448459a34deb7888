// The failures of the lanes of a group, kept while a synthesis computes it.
#pragma once

#include <cstdint>

#include "console_io/detail/group_lanes.hpp"
#include "console_io/run_error.hpp"

namespace console_io::detail {

// The first failure of each lane: set by lanes_failed() on the thread whose record it is.
struct lane_failures {
  std::uint32_t live = 0;    // the lanes that stand for instants
  std::uint32_t failed = 0;  // those of them that have failed
  // The failure of a live lane raised at once instead (a computation that cannot catch an error
  // to raise it later, one instant at a time).
  bool at_once = false;
  int code[group_capacity] = {};
  error_place place[group_capacity] = {};

  // A failure of every live lane that has not failed yet (an error raised by a scalar step).
  void fail_the_rest(int c, error_place p) noexcept {
    for (std::uint32_t lanes = live & ~failed; lanes != 0; lanes &= lanes - 1) {
      const int lane = __builtin_ctz(lanes);
      code[lane] = c;
      place[lane] = p;
    }
    failed = live;
  }
};

// While one lives on a thread, the failures of group operations there are noted in `record`.
class lane_failures_noted {
 public:
  explicit lane_failures_noted(lane_failures& record) noexcept;
  ~lane_failures_noted();
  lane_failures_noted(const lane_failures_noted&) = delete;
  lane_failures_noted& operator=(const lane_failures_noted&) = delete;

 private:
  lane_failures* previous_;
};

}  // namespace console_io::detail
