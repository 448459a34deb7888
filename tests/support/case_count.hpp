// How many random cases a differential test runs: a count from the environment when it is set
// (decimal or 0x hexadecimal), otherwise a default that is smaller under the sanitizers, where
// the exact model runs about ten times slower.
#pragma once

#include <cstdint>
#include <cstdlib>

namespace testing_support {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool sanitized_build = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool sanitized_build = true;
#else
inline constexpr bool sanitized_build = false;
#endif
#else
inline constexpr bool sanitized_build = false;
#endif

inline std::uint64_t case_count_from_env(const char* name, std::uint64_t plain,
                                         std::uint64_t sanitized) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return sanitized_build ? sanitized : plain;
  return std::strtoull(text, nullptr, 0);
}

}  // namespace testing_support
