#include "console_io/run_error.hpp"

#include <atomic>
#include <cstdlib>
#include <string>

#include "console_io/detail/run_error_capture.hpp"

namespace console_io {
namespace {

// Read by every thread on which an operation fails, also while the run ends on another.
std::atomic<run_error_handler> current_handler{nullptr};

// What stops the threads a computation runs on, while there are some.
std::atomic<void (*)() noexcept> stop_work{nullptr};

// Set on a thread while a run_errors_thrown lives there.
thread_local bool errors_thrown = false;

}  // namespace

run_error_message::run_error_message(int code, error_place place) noexcept {
  append("Runtime error ");
  digits(static_cast<unsigned>(code) % 1000, 3, 10);
  append(" at ");
  digits(place >> 16, 4, 16);
  append(":");
  digits(place & 0xFFFFu, 4, 16);
  append(".");
}

void run_error_message::append(std::string_view s) noexcept {
  for (char c : s) chars_[size_++] = c;
}

void run_error_message::digits(unsigned value, unsigned count, unsigned base) noexcept {
  static constexpr char symbols[] = "0123456789ABCDEF";
  for (unsigned i = count; i-- > 0;) {
    unsigned d = value;
    for (unsigned k = 0; k < i; ++k) d /= base;
    chars_[size_++] = symbols[d % base];
  }
}

run_time_error::run_time_error(int code, error_place place)
    : std::runtime_error(std::string(run_error_message(code, place).text())),
      code_(code),
      place_(place) {}

run_error_handler set_run_error_handler(run_error_handler handler) noexcept {
  return current_handler.exchange(handler, std::memory_order_acq_rel);
}

error_place place_of_call(const void* return_address) noexcept {
  return place_of(static_cast<const char*>(return_address) - 1);
}

void raise_run_error_at(int code, error_place place) {
  if (errors_thrown) throw run_time_error(code, place);
  if (run_error_handler handler = current_handler.load(std::memory_order_acquire)) {
    handler(code, place);
    std::abort();  // a handler that returns would let the failing operation go on
  }
  throw run_time_error(code, place);
}

void raise_run_error(int code) {
  // The return address: the point behind the call, inside the failing statement's code.
  const void* behind = __builtin_extract_return_addr(__builtin_return_address(0));
  raise_run_error_at(code, place_of_call(behind));
}

namespace detail {

void set_worker_stop(void (*stop)() noexcept) noexcept {
  stop_work.store(stop, std::memory_order_release);
}

void stop_workers() noexcept {
  if (void (*stop)() noexcept = stop_work.exchange(nullptr, std::memory_order_acq_rel)) stop();
}

run_errors_thrown::run_errors_thrown() noexcept : previous_(errors_thrown) {
  errors_thrown = true;
}
run_errors_thrown::~run_errors_thrown() {
  errors_thrown = previous_;
}

}  // namespace detail

}  // namespace console_io
