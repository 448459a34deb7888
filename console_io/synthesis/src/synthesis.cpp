// The synthesis on every core, in groups of instants.
//
// The calling thread forms the instants one after the other, as the program's loop would, in
// groups of passes (synthesis_group_size()), a window of groups ahead of the lines written;
// worker threads (std::thread, for the length of one synthesis) take the groups in increasing
// order and compute the signal at each group's instants at once; the calling thread writes the
// lines in order, each group as soon as its values are there, and forms more groups as the window
// frees. With one thread the calling thread forms, computes and writes one group after the other.
//
// A run-time error in the value of a pass is noted with its number and place on the lane of that
// pass (lane_failures) and raised on the calling thread when the pass is due; one in forming the
// instants, after the lines of the instants formed before it.
#include "console_io/synthesis.hpp"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "console_io/detail/lane_failures.hpp"
#include "console_io/detail/run_error_capture.hpp"
#include "console_io/run_error.hpp"
#include "word_wait.hpp"

// The WebAssembly build computes on the calling thread unless its module has threads; without
// them its module is built without the catching of exceptions (a throw ends it), so that an
// error cannot be caught to be raised later: it computes one instant at a time, and an error
// is raised where it arises, after the lines of the instants before it.
#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
#define CONSOLE_IO_SYNTHESIS_THREADS 1
#define CONSOLE_IO_SYNTHESIS_CATCHES 1
#else
#define CONSOLE_IO_SYNTHESIS_THREADS 0
#define CONSOLE_IO_SYNTHESIS_CATCHES 0
#endif

namespace console_io {
namespace {

// A run-time error caught on its way out, to be raised later at its own place.
struct caught_error {
  int code = 0;  // 0: none
  error_place place = 0;
};

// A number from 1 to `most` in the environment variable `name`, or 0.
unsigned count_from_environment(const char* name, unsigned most) noexcept {
  if (const char* text = std::getenv(name)) {
    char* end = nullptr;
    const unsigned long n = std::strtoul(text, &end, 10);
    if (end != text && *end == '\0' && text[0] >= '0' && text[0] <= '9' && n >= 1 && n <= most)
      return static_cast<unsigned>(n);
  }
  return 0;
}

// One group of passes: the instants, formed by the calling thread; the values, or the first lane
// whose value failed and its error, set by whoever computes the group.
struct pass_group {
  real48_group t;
  real48 y[group_capacity];
  unsigned count = 0;           // the passes of the group
  unsigned failed = 0;          // the first failed lane, or `count` for none
  caught_error error;           // the error of that lane
  detail::shared_word done{0};  // 1 + the number of the group last computed in this slot
};

// The values of a group's passes, every run-time error noted on its lane.
[[maybe_unused]] void compute(const synthesis_steps& steps, pass_group& g) noexcept {
  detail::lane_failures record;
  record.live = g.count == group_capacity ? ~std::uint32_t{0} : (std::uint32_t{1} << g.count) - 1;
  {
    detail::lane_failures_noted noting(record);
    detail::run_errors_thrown caught_here;
    try {
      const real48_group y = steps.signal_at(g.t);
      for (unsigned i = 0; i < g.count; ++i) g.y[i] = y[i];
    } catch (const run_time_error& e) {
      // A step of the program outside the group's operations: every lane not failed before.
      record.fail_the_rest(e.code(), e.place());
    }
  }
  g.failed = g.count;
  g.error = {};
  if (record.failed != 0) {
    g.failed = static_cast<unsigned>(__builtin_ctz(record.failed));
    g.error = {record.code[g.failed], record.place[g.failed]};
  }
}

// The calling thread's part: the instants formed in groups, and the lines written.
class pass_former {
 public:
  pass_former(const synthesis_steps& steps, real48 start, unsigned group_size)
      : steps_(steps), t_(start), group_size_(group_size) {}

  bool ended() const noexcept { return ended_; }
  pass_follows then() const noexcept { return then_; }
  const caught_error& error() const noexcept { return error_; }

  // Forms the next group's instants, until it is full or the sequence ends (an error in forming
  // ends it, to be raised after the lines of the instants formed before it).
  void form(pass_group& g) {
    g.t = real48_group();
    g.count = 0;
    detail::run_errors_thrown caught_here;
    try {
      while (!ended_ && g.count < group_size_) {
        t_ = steps_.next_instant(t_);
        g.t.set(g.count++, t_);
        then_ = steps_.after_pass(t_);
        ended_ = then_ != pass_follows::yes;
      }
    } catch (const run_time_error& e) {
      error_ = {e.code(), e.place()};
      ended_ = true;
    }
  }

 private:
  const synthesis_steps& steps_;
  real48 t_;
  const unsigned group_size_;
  bool ended_ = false;
  pass_follows then_ = pass_follows::yes;
  caught_error error_;
};

// The lines of a computed group; a failed pass raises its error after the lines before it,
// through `raise` (which may first stop the workers).
template <class Raise>
void write(const synthesis_steps& steps, const pass_group& g, Raise&& raise) {
  for (unsigned i = 0; i < g.count; ++i) {
    if (i == g.failed) raise(g.error);
    steps.write_pass(g.t[i], g.y[i]);
  }
}

#if !CONSOLE_IO_SYNTHESIS_CATCHES
// One instant after the other, every error raised where it arises.
pass_follows one_pass_after_the_other(real48 t, const synthesis_steps& steps) {
  const auto g = std::make_unique<pass_group>();
  detail::lane_failures record;
  record.live = 1;
  record.at_once = true;
  detail::lane_failures_noted noting(record);
  for (;;) {
    t = steps.next_instant(t);
    g->t.set(0, t);
    steps.write_pass(t, steps.signal_at(g->t)[0]);
    const pass_follows then = steps.after_pass(t);
    if (then != pass_follows::yes) return then;
  }
}
#endif

pass_follows one_group_after_the_other(real48 start, const synthesis_steps& steps,
                                       unsigned group_size) {
#if !CONSOLE_IO_SYNTHESIS_CATCHES
  (void)group_size;
  return one_pass_after_the_other(start, steps);
#else
  pass_former former(steps, start, group_size);
  auto raise = [](caught_error e) { raise_run_error_at(e.code, e.place); };
  const auto g = std::make_unique<pass_group>();
  while (!former.ended()) {
    former.form(*g);
    compute(steps, *g);
    write(steps, *g, raise);
  }
  if (former.error().code != 0) raise(former.error());
  return former.then();
#endif
}

#if CONSOLE_IO_SYNTHESIS_THREADS
class parallel_synthesis {
 public:
  parallel_synthesis(const synthesis_steps& steps, unsigned threads, unsigned group_size)
      : steps_(steps),
        group_size_(group_size),
        window_(4 * std::size_t{threads}),
        slots_(new pass_group[window_]) {}

  pass_follows run(real48 t, unsigned threads) {
    // The workers end when the synthesis does, however it ends: by a return or an exception,
    // through `joining`; by an exit that ends the process without unwinding, through the stop
    // that the exit runs first (detail::stop_workers).
    workers_.reserve(threads);
    struct joining {
      parallel_synthesis& s;
      ~joining() { s.stop_and_join(); }
    } join_on_exit{*this};
    active = this;
    detail::set_worker_stop(stop_active);
    try {
      for (unsigned k = 0; k < threads; ++k) workers_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
      // The system gives no more threads: the synthesis goes on with those it gave, or, with
      // none, one group after the other on the calling thread.
      if (workers_.empty()) return one_group_after_the_other(t, steps_, group_size_);
    }

    pass_former former(steps_, t, group_size_);
    auto raise = [this](caught_error e) { raise_after_stopping(e); };
    std::uint64_t written = 0;
    for (;;) {
      // Keep the window full, a quarter of it at a time, so that the workers always find
      // groups ahead and are woken seldom.
      if (!former.ended() &&
          window_ - (formed_count_ - written) >= std::max<std::size_t>(1, window_ / 4))
        form(former, written);
      if (written == formed_count_) break;  // ended, and every group formed is written
      pass_group& slot = slots_[written % window_];
      for (std::uint64_t d; (d = slot.done.load(std::memory_order_acquire)) != written + 1;)
        detail::wait_while(slot.done, d);
      write(steps_, slot, raise);
      ++written;
    }
    if (former.error().code != 0) raise(former.error());
    return former.then();
  }

 private:
  // Forms groups until the window is full or the sequence ends.
  void form(pass_former& former, std::uint64_t written) {
    while (!former.ended() && formed_count_ - written < window_) {
      pass_group& g = slots_[formed_count_ % window_];
      former.form(g);
      if (g.count == 0) break;  // the sequence ended by an error before its first instant
      ++formed_count_;
    }
    formed_.store(formed_count_ | (former.ended() ? closed : 0), std::memory_order_release);
    detail::wake_all(formed_);
  }

  void work() {
    for (;;) {
      const std::uint64_t i = next_.fetch_add(1, std::memory_order_relaxed);
      for (std::uint64_t f; i >= ((f = formed_.load(std::memory_order_acquire)) & ~closed);) {
        if ((f & closed) != 0) return;
        detail::wait_while(formed_, f);
      }
      pass_group& g = slots_[i % window_];
      // No group after a failed one is written, so none needs its values.
      if (i < first_failed_.load(std::memory_order_relaxed)) {
        compute(steps_, g);
        if (g.failed != g.count) {
          std::uint64_t seen = first_failed_.load(std::memory_order_relaxed);
          while (i < seen && !first_failed_.compare_exchange_weak(seen, i)) {
          }
        }
      } else {
        g.failed = g.count;
      }
      g.done.store(i + 1, std::memory_order_release);
      detail::wake_one(g.done);
    }
  }

  // Every worker stopped and joined, on every way out of the synthesis; once only.
  void stop_and_join() noexcept {
    // Only the calling thread joins: a worker that ends the process (a processor fault there)
    // cannot wait for itself.
    if (active != this || std::this_thread::get_id() != calling_thread_) return;
    detail::set_worker_stop(nullptr);
    close();
    for (std::thread& w : workers_) w.join();
    workers_.clear();
    active = nullptr;
  }

  // A run-time error raised with no worker left: the handler may end the process at once.
  [[noreturn]] void raise_after_stopping(caught_error e) {
    stop_and_join();
    raise_run_error_at(e.code, e.place);
  }

  // The one synthesis whose workers live (the calling thread runs one at a time), for the exit.
  static inline parallel_synthesis* active = nullptr;
  static void stop_active() noexcept {
    if (active != nullptr) active->stop_and_join();
  }

  // Lets every worker go: none computes another group, and none waits for an instant.
  void close() noexcept {
    first_failed_.store(0, std::memory_order_relaxed);
    formed_.fetch_or(closed, std::memory_order_release);
    detail::wake_all(formed_);
  }

  const synthesis_steps& steps_;
  const unsigned group_size_;
  const std::thread::id calling_thread_ = std::this_thread::get_id();
  std::vector<std::thread> workers_;
  const std::size_t window_;
  const std::unique_ptr<pass_group[]> slots_;
  // Kept by the calling thread: the count of groups formed.
  std::uint64_t formed_count_ = 0;
  // Shared with the workers.
  // The count of groups formed (0 to formed_ - 1), with the bit `closed` set once no more will
  // be: one word, so that a worker waiting for a change sees either.
  static constexpr std::uint64_t closed = std::uint64_t{1} << 63;
  detail::shared_word formed_{0};
  std::atomic<std::uint64_t> next_{0};  // the next group a worker takes
  std::atomic<std::uint64_t> first_failed_{UINT64_MAX};
};
#endif

}  // namespace

unsigned synthesis_threads() noexcept {
#if !CONSOLE_IO_SYNTHESIS_THREADS
  return 1;
#else
  if (const unsigned n = count_from_environment("CONSOLE_IO_THREADS", 1024)) return n;
  return std::max(1u, std::thread::hardware_concurrency());
#endif
}

unsigned synthesis_group_size() noexcept {
  if (const unsigned n = count_from_environment("CONSOLE_IO_GROUP", group_capacity)) return n;
  return group_capacity;
}

pass_follows synthesise(real48 start, const synthesis_steps& steps) {
  const unsigned threads = synthesis_threads();
  const unsigned group_size = synthesis_group_size();
#if CONSOLE_IO_SYNTHESIS_THREADS
  if (threads > 1) {
    parallel_synthesis synthesis(steps, threads, group_size);
    return synthesis.run(start, threads);
  }
#endif
  (void)threads;
  return one_group_after_the_other(start, steps, group_size);
}

}  // namespace console_io
