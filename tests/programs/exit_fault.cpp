// A division fault of the processor: run-time error 200 at the faulting instruction. On a POSIX
// host the exit runs inside the fault's signal handler, where the heap may be in any state: from
// the faulting division on, any allocation ends the program at once with a status of its own.
#include <cstdint>
#include <cstdlib>
#include <new>

#include "console_io/console.hpp"
#include "console_io/cp866.hpp"

#if defined(__unix__) && !defined(__EMSCRIPTEN__)
#include <unistd.h>

#include <string_view>

#define EXIT_FAULT_WATCHES_HEAP 1
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define EXIT_FAULT_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define EXIT_FAULT_SANITIZED 1
#endif
#endif
#endif

using namespace console_io;

volatile std::uint32_t divisor = 0;

#ifdef EXIT_FAULT_WATCHES_HEAP
namespace {

volatile bool heap_closed = false;

// Status 99, never one of the run-time errors, and a line the tests do not expect.
void allocated() {
  constexpr std::string_view line = "allocation during the exit\n";
  [[maybe_unused]] ssize_t w = write(STDERR_FILENO, line.data(), line.size());
  _exit(99);
}

}  // namespace

void* operator new(std::size_t size) {
  if (heap_closed) allocated();
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

void* operator new(std::size_t size, std::align_val_t align) {
  if (heap_closed) allocated();
  std::size_t a = static_cast<std::size_t>(align);
  if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
  throw std::bad_alloc();
}

void operator delete(void* p) noexcept {
  std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

void operator delete(void* p, std::align_val_t) noexcept {
  std::free(p);
}

void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}

#if defined(__GLIBC__) && !defined(EXIT_FAULT_SANITIZED)
// The C library's allocations too (iconv, stdio), where no sanitizer owns malloc.
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);

void* malloc(std::size_t size) {
  if (heap_closed) allocated();
  return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) {
  if (heap_closed) allocated();
  return __libc_calloc(count, size);
}

void* realloc(void* p, std::size_t size) {
  if (heap_closed) allocated();
  return __libc_realloc(p, size);
}
}
#endif
#endif

// An integer division by zero made on purpose; the sanitizers must let the processor fault.
__attribute__((noinline, no_sanitize("undefined"))) std::uint32_t divide(std::uint32_t x) {
  return x / divisor;  // failing statement
}

int main() {
  start_up();
  write_str("незаконченная"_cp866);
#ifdef EXIT_FAULT_WATCHES_HEAP
  heap_closed = true;
#endif
  write_int(static_cast<std::int32_t>(divide(7)));
  write_line();
  halt(0);
}
