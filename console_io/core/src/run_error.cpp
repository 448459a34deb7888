#include "console_io/run_error.hpp"

#include <link.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "run_error_capture.hpp"

namespace console_io {
namespace {

run_error_handler current_handler = nullptr;

// Set on a thread while a run_errors_thrown lives there.
thread_local bool errors_thrown = false;

struct lookup {
  std::uintptr_t address;
  std::uintptr_t offset;
  bool found;
};

// The object whose loaded segments hold the address gives the load bias to take off.
int find_object(dl_phdr_info* info, std::size_t, void* data) {
  auto* q = static_cast<lookup*>(data);
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD) continue;
    std::uintptr_t start = info->dlpi_addr + ph.p_vaddr;
    if (q->address >= start && q->address < start + ph.p_memsz) {
      q->offset = q->address - info->dlpi_addr;
      q->found = true;
      return 1;
    }
  }
  return 0;
}

std::string message_of(int code, error_place place) {
  char text[40];
  std::snprintf(text, sizeof text, "Runtime error %03u at %04X:%04X.",
                static_cast<unsigned>(code) % 1000, static_cast<unsigned>(place >> 16),
                static_cast<unsigned>(place & 0xFFFFu));
  return text;
}

}  // namespace

run_time_error::run_time_error(int code, error_place place)
    : std::runtime_error(message_of(code, place)), code_(code), place_(place) {}

run_error_handler set_run_error_handler(run_error_handler handler) noexcept {
  run_error_handler previous = current_handler;
  current_handler = handler;
  return previous;
}

error_place place_of(const void* address) noexcept {
  lookup q{reinterpret_cast<std::uintptr_t>(address), 0, false};
  dl_iterate_phdr(find_object, &q);
  return static_cast<error_place>(q.found ? q.offset : q.address);
}

error_place place_of_call(const void* return_address) noexcept {
  return place_of(static_cast<const char*>(return_address) - 1);
}

void raise_run_error_at(int code, error_place place) {
  if (current_handler != nullptr && !errors_thrown) {
    current_handler(code, place);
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

run_errors_thrown::run_errors_thrown() noexcept : previous_(errors_thrown) {
  errors_thrown = true;
}
run_errors_thrown::~run_errors_thrown() {
  errors_thrown = previous_;
}

}  // namespace detail

}  // namespace console_io
