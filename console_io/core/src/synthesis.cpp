// The synthesis on every core.
//
// The calling thread forms the instants one after the other, as the program's loop would, a
// window of them ahead of the lines written; worker threads (std::thread, for the length of one
// synthesis) take the instants in increasing order and compute the signal at each; the calling
// thread writes the lines in order, each as soon as its value is there, and forms more instants
// as the window frees. A run-time error on a worker is caught there with its number and place
// (run_errors_thrown) and raised on the calling thread when its pass is due; one in forming the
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

#include "console_io/run_error.hpp"
#include "run_error_capture.hpp"

// The WebAssembly build, whose module runs on one thread, has the serial path only, and so has
// the Windows build for now: under wine the workers' waits on the window never woke, and it is
// yet to be tried on Windows itself.
#if !defined(__EMSCRIPTEN__) && !defined(_WIN32)
#define CONSOLE_IO_SYNTHESIS_THREADS 1
#else
#define CONSOLE_IO_SYNTHESIS_THREADS 0
#endif

namespace console_io {
namespace {

// A run-time error caught on its way out, to be raised later at its own place.
struct caught_error {
  int code = 0;  // 0: none
  error_place place = 0;
};

pass_follows one_pass_after_the_other(real48 t, const synthesis_steps& steps) {
  for (;;) {
    t = steps.next_instant(t);
    steps.write_pass(t, steps.signal_at(t));
    const pass_follows then = steps.after_pass(t);
    if (then != pass_follows::yes) return then;
  }
}

#if CONSOLE_IO_SYNTHESIS_THREADS
// One pass in the window: its instant, set by the calling thread before it counts the instant as
// formed; its value or error, set by a worker before it marks the pass done.
struct pass_slot {
  real48 t;
  real48 y;
  caught_error error;
  std::atomic<std::uint64_t> done{0};  // 1 + the number of the pass last done in this slot
};

class parallel_synthesis {
 public:
  parallel_synthesis(const synthesis_steps& steps, unsigned threads)
      : steps_(steps), window_(64 * std::size_t{threads}), slots_(new pass_slot[window_]) {}

  pass_follows run(real48 t, unsigned threads) {
    // The workers end when the synthesis does, however it ends: `closing` is declared after
    // them, so that it lets them go before they are joined.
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
      // none, one pass after the other on the calling thread.
      if (workers_.empty()) return one_pass_after_the_other(t, steps_);
    }

    std::uint64_t written = 0;
    for (;;) {
      // Keep the window full, a quarter of it at a time, so that the workers always find
      // instants ahead and are woken seldom.
      if (!ended_ && window_ - (formed_count_ - written) >= window_ / 4) form(t, written);
      if (written == formed_count_) break;  // ended, and every pass formed is written
      pass_slot& slot = slots_[written % window_];
      for (std::uint64_t d; (d = slot.done.load(std::memory_order_acquire)) != written + 1;)
        slot.done.wait(d, std::memory_order_acquire);
      if (slot.error.code != 0) raise_after_stopping(slot.error);
      steps_.write_pass(slot.t, slot.y);
      ++written;
    }
    if (error_.code != 0) raise_after_stopping(error_);
    return then_;
  }

  // Every worker stopped and joined, on every way out of the synthesis; once only.
  void stop_and_join() noexcept {
    if (active != this) return;
    detail::set_worker_stop(nullptr);
    close();
    for (std::thread& w : workers_) w.join();
    workers_.clear();
    active = nullptr;
  }

 private:
  // Forms instants until the window is full or the sequence ends.
  void form(real48& t, std::uint64_t written) {
    detail::run_errors_thrown caught_here;
    try {
      while (!ended_ && formed_count_ - written < window_) {
        t = steps_.next_instant(t);
        slots_[formed_count_ % window_].t = t;
        ++formed_count_;
        then_ = steps_.after_pass(t);
        ended_ = then_ != pass_follows::yes;
      }
    } catch (const run_time_error& e) {
      error_ = {e.code(), e.place()};
      ended_ = true;
    }
    formed_.store(formed_count_ | (ended_ ? closed : 0), std::memory_order_release);
    formed_.notify_all();
  }

  void work() {
    detail::run_errors_thrown caught_here;
    for (;;) {
      const std::uint64_t i = next_.fetch_add(1, std::memory_order_relaxed);
      for (std::uint64_t f; i >= ((f = formed_.load(std::memory_order_acquire)) & ~closed);) {
        if ((f & closed) != 0) return;
        formed_.wait(f, std::memory_order_acquire);
      }
      pass_slot& slot = slots_[i % window_];
      slot.error = {};
      // No pass after a failed one is written, so none needs its value.
      if (i < first_failed_.load(std::memory_order_relaxed)) {
        try {
          slot.y = steps_.signal_at(slot.t);
        } catch (const run_time_error& e) {
          slot.error = {e.code(), e.place()};
          std::uint64_t seen = first_failed_.load(std::memory_order_relaxed);
          while (i < seen && !first_failed_.compare_exchange_weak(seen, i)) {
          }
        }
      }
      slot.done.store(i + 1, std::memory_order_release);
      slot.done.notify_one();
    }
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

  // Lets every worker go: none computes another pass, and none waits for an instant.
  void close() noexcept {
    first_failed_.store(0, std::memory_order_relaxed);
    formed_.fetch_or(closed, std::memory_order_release);
    formed_.notify_all();
  }

  const synthesis_steps& steps_;
  std::vector<std::thread> workers_;
  const std::size_t window_;
  const std::unique_ptr<pass_slot[]> slots_;
  // Kept by the calling thread.
  std::uint64_t formed_count_ = 0;
  bool ended_ = false;
  pass_follows then_ = pass_follows::yes;
  caught_error error_;
  // Shared with the workers.
  // The count of instants formed (passes 0 to formed_ - 1), with the bit `closed` set once no
  // more will be: one word, so that a worker waiting for a change sees either.
  static constexpr std::uint64_t closed = std::uint64_t{1} << 63;
  std::atomic<std::uint64_t> formed_{0};
  std::atomic<std::uint64_t> next_{0};  // the next pass a worker takes
  std::atomic<std::uint64_t> first_failed_{UINT64_MAX};
};
#endif

}  // namespace

unsigned synthesis_threads() noexcept {
#if !CONSOLE_IO_SYNTHESIS_THREADS
  return 1;
#else
  if (const char* text = std::getenv("CONSOLE_IO_THREADS")) {
    char* end = nullptr;
    const unsigned long n = std::strtoul(text, &end, 10);
    if (end != text && *end == '\0' && text[0] >= '0' && text[0] <= '9' && n >= 1 && n <= 1024)
      return static_cast<unsigned>(n);
  }
  return std::max(1u, std::thread::hardware_concurrency());
#endif
}

pass_follows synthesise(real48 start, const synthesis_steps& steps) {
  const unsigned threads = synthesis_threads();
  if (threads == 1) return one_pass_after_the_other(start, steps);
#if CONSOLE_IO_SYNTHESIS_THREADS
  parallel_synthesis synthesis(steps, threads);
  return synthesis.run(start, threads);
#else
  return one_pass_after_the_other(start, steps);
#endif
}

}  // namespace console_io
