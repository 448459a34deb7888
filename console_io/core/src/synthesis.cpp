// The synthesis on every core.
//
// The calling thread forms the instants of a round of passes, one after the other as the
// program's loop would; worker threads (std::jthread, one round's worth each time) take the
// instants of the round in increasing order and compute the signal at each; the calling thread
// writes the lines in order, each as soon as its value is there. A run-time error on a worker is
// caught there with its number and place (run_errors_thrown) and raised on the calling thread
// when its pass is due; one in forming the instants, after the lines of the instants formed.
#include "console_io/synthesis.hpp"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stop_token>
#include <thread>
#include <vector>

#include "console_io/run_error.hpp"
#include "run_error_capture.hpp"

namespace console_io {
namespace {

// A run-time error caught on its way out, to be raised later at its own place.
struct caught_error {
  int code = 0;  // 0: none
  error_place place = 0;
};

// The value of one pass as a worker leaves it.
struct pass_value {
  real48 y;
  caught_error error;
  std::atomic<bool> done{false};
};

pass_follows one_pass_after_the_other(real48 t, const synthesis_steps& steps) {
  for (;;) {
    t = steps.next_instant(t);
    steps.write_pass(t, steps.signal_at(t));
    const pass_follows then = steps.after_pass(t);
    if (then != pass_follows::yes) return then;
  }
}

// The instants of one round, formed on the calling thread; an error in forming them ends the
// round, to be raised after the lines of the instants formed before it.
struct round_of_instants {
  std::vector<real48> instants;
  pass_follows then = pass_follows::yes;
  caught_error error;
};

round_of_instants form_instants(const synthesis_steps& steps, real48& t, std::size_t count) {
  round_of_instants round;
  round.instants.reserve(count);
  detail::run_errors_thrown caught_here;
  try {
    while (round.instants.size() < count && round.then == pass_follows::yes) {
      t = steps.next_instant(t);
      round.instants.push_back(t);
      round.then = steps.after_pass(t);
    }
  } catch (const run_time_error& e) {
    round.error = {e.code(), e.place()};
  }
  return round;
}

// Computes the values of a round on `threads` workers while the calling thread writes the lines
// in order. Leaves through the error of a pass, when there is one, at its turn.
void compute_and_write(const synthesis_steps& steps, const std::vector<real48>& instants,
                       unsigned threads) {
  const std::size_t n = instants.size();
  const std::unique_ptr<pass_value[]> values(new pass_value[n]);
  std::atomic<std::size_t> next{0};
  // No pass after a failed one is written, so none needs to be computed.
  std::atomic<std::size_t> first_failed{n};
  auto work = [&](const std::stop_token& stop) {
    detail::run_errors_thrown caught_here;
    for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < n;) {
      pass_value& v = values[i];
      if (!stop.stop_requested() && i < first_failed.load(std::memory_order_relaxed)) {
        try {
          v.y = steps.signal_at(instants[i]);
        } catch (const run_time_error& e) {
          v.error = {e.code(), e.place()};
          std::size_t seen = first_failed.load(std::memory_order_relaxed);
          while (i < seen && !first_failed.compare_exchange_weak(seen, i)) {
          }
        }
      }
      v.done.store(true, std::memory_order_release);
      v.done.notify_one();
    }
  };
  // Declared after what they use, so that leaving by an error or an exception of write_pass
  // stops and joins them first.
  std::vector<std::jthread> workers;
  workers.reserve(threads);
  for (unsigned k = 0; k < threads; ++k) workers.emplace_back(work);
  for (std::size_t i = 0; i < n; ++i) {
    pass_value& v = values[i];
    v.done.wait(false, std::memory_order_acquire);
    if (v.error.code != 0) raise_run_error_at(v.error.code, v.error.place);
    steps.write_pass(instants[i], v.y);
  }
}

}  // namespace

unsigned synthesis_threads() noexcept {
  if (const char* text = std::getenv("CONSOLE_IO_THREADS")) {
    char* end = nullptr;
    const unsigned long n = std::strtoul(text, &end, 10);
    if (end != text && *end == '\0' && text[0] >= '0' && text[0] <= '9' && n >= 1 && n <= 1024)
      return static_cast<unsigned>(n);
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

pass_follows synthesise(real48 start, const synthesis_steps& steps) {
  const unsigned threads = synthesis_threads();
  if (threads == 1) return one_pass_after_the_other(start, steps);
  real48 t = start;
  // Rounds grow, so that the first lines come soon and long runs spend little on starting
  // threads; each worker has some tens of passes of a full round.
  std::size_t round_size = 4 * std::size_t{threads};
  const std::size_t largest_round = 64 * std::size_t{threads};
  for (;;) {
    const round_of_instants round = form_instants(steps, t, round_size);
    compute_and_write(steps, round.instants, threads);
    if (round.error.code != 0) raise_run_error_at(round.error.code, round.error.place);
    if (round.then != pass_follows::yes) return round.then;
    round_size = std::min(2 * round_size, largest_round);
  }
}

}  // namespace console_io
