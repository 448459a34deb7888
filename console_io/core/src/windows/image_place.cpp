// The place of a code address in a Windows image: its offset from the base at which the module
// (the .exe, or a DLL) was loaded, plus the image base that the module was linked for. That sum
// is the address the image's own section table and debug information use, so MinGW's addr2line
// resolves it as it stands, and it is the same on every run whatever base the loader chose.
// The programs are linked for an image base low enough for the sum to fit in 32 bits.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdint>

#include "console_io/run_error.hpp"

namespace console_io {

error_place place_of(const void* address) noexcept {
  HMODULE module = nullptr;
  if (GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          static_cast<LPCWSTR>(address), &module) == 0) {
    return static_cast<error_place>(reinterpret_cast<std::uintptr_t>(address));
  }
  const auto* base = reinterpret_cast<const unsigned char*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  std::uintptr_t offset = static_cast<const unsigned char*>(address) - base;
  return static_cast<error_place>(nt->OptionalHeader.ImageBase + offset);
}

}  // namespace console_io
