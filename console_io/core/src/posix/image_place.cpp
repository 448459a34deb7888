// The place of a code address in an ELF system: its offset from the load bias of the object
// (the executable or a shared object) that holds it, which is the address that addr2line and the
// object's symbol table use for a position-independent executable.
#include <link.h>

#include <cstdint>

#include "console_io/run_error.hpp"

namespace console_io {
namespace {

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

}  // namespace

error_place place_of(const void* address) noexcept {
  lookup q{reinterpret_cast<std::uintptr_t>(address), 0, false};
  dl_iterate_phdr(find_object, &q);
  return static_cast<error_place>(q.found ? q.offset : q.address);
}

}  // namespace console_io
