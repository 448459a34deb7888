// The one way out of a failing operation.
//
// An arithmetic failure (200 division by zero, 205 overflow, 207 invalid operation), a failed
// console statement found by io_check() (106) and a division fault of the processor all end
// here. raise_run_error() records the place
// of the failing call (the return address behind it, as an offset into the executable's image)
// and hands code and place to the installed handler. Without one, it throws run_time_error to
// the caller of the failing operation. The console's start_up() installs its run-time error
// exit, which writes "Runtime error nnn at ssss:oooo." and ends the process.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace console_io {

// The run-time error numbers.
inline constexpr int error_malformed_number = 106;   // a typed number of the wrong form
inline constexpr int error_division_by_zero = 200;   // also the processor's division fault
inline constexpr int error_overflow = 205;           // a result beyond the range of real48
inline constexpr int error_invalid_operation = 207;  // no value: sqrt(-1), round(1E10), NaN

// The place of a run-time error: an offset into the image of the executable (or shared object)
// that holds the failing call, the same on every run of that executable. Written as a segment
// (bits 16..31) and an offset (bits 0..15).
using error_place = std::uint32_t;

// "Runtime error 200 at 0001:2FA0.": the error number (its last three decimal digits) and the
// place's two halves in four hexadecimal digits each. Built in place, without the heap, so that
// the exit of a division fault can write it from inside the signal handler.
class run_error_message {
 public:
  run_error_message(int code, error_place place) noexcept;
  std::string_view text() const noexcept { return {chars_.data(), size_}; }

 private:
  void append(std::string_view s) noexcept;
  void digits(unsigned value, unsigned count, unsigned base) noexcept;
  std::array<char, 32> chars_{};
  std::size_t size_ = 0;
};

// What a failing operation throws when no handler is installed: the error number and the place.
// what() is the text the console's exit writes, "Runtime error 205 at 0000:2F79.".
class run_time_error : public std::runtime_error {
 public:
  run_time_error(int code, error_place place);
  int code() const noexcept { return code_; }
  error_place place() const noexcept { return place_; }

 private:
  int code_;
  error_place place_;
};

// A handler must not return: it ends the process or throws.
using run_error_handler = void (*)(int code, error_place place);

// Installs a handler; nullptr brings back the default, which throws run_time_error. Gives back
// the one it replaces.
run_error_handler set_run_error_handler(run_error_handler handler) noexcept;

// Ends the failing operation with run-time error `code`, at the place of the call to this
// function in the program.
// Each call keeps a return address of its own: compilers would otherwise merge the identical
// calls of one function into one, and every failing statement there would report the same
// place. clang is told so by the attribute below; g++ has none, and the core's CMake target
// gives every user of these headers -fno-crossjumping -fno-tree-tail-merge instead.
#if defined(__clang__)
#define CONSOLE_IO_NOMERGE [[clang::nomerge]]
#else
#define CONSOLE_IO_NOMERGE
#endif
CONSOLE_IO_NOMERGE [[noreturn, gnu::noinline, gnu::cold]] void raise_run_error(int code);

// The same, with a place already known (the place of a processor fault, or of io_check()).
// For a processor fault the handler runs inside the signal handler: it has to end the process
// there (as the console's exit does), since the faulting instruction cannot be resumed.
[[noreturn, gnu::cold]] void raise_run_error_at(int code, error_place place);

// A program's own run-time error `code` at the place of this statement: the same way out as a
// failing operation's.
[[noreturn]] inline __attribute__((always_inline)) void run_error(int code) {
  raise_run_error(code);
}

// The image offset of a code address.
error_place place_of(const void* address) noexcept;

// The place of a call, from its return address: one byte back, inside the call instruction, so
// that it names the calling statement also when the call ends its function or a cold block,
// where the return address already belongs to the code that follows.
error_place place_of_call(const void* return_address) noexcept;

namespace detail {
// The threads a computation runs on besides the calling one, stopped and joined before the
// process ends without unwinding (the exits end it with _exit): none is left running, and none
// reads what the exit is taking apart. The computation sets its stop while its threads live and
// clears it (nullptr) once they are joined; stop_workers() runs it at most once, on the calling
// thread of the computation, and does nothing while none is set.
void set_worker_stop(void (*stop)() noexcept) noexcept;
void stop_workers() noexcept;
}  // namespace detail

}  // namespace console_io
