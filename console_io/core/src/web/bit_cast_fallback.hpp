// The web build's C++ library (libc++ 13) lacks std::bit_cast, though its compiler has the
// builtin behind it. The build includes this header in front of every source, so the number
// core keeps using std::bit_cast as written; with a library that has it, nothing is added.
#pragma once

#include <version>

#if !defined(__cpp_lib_bit_cast)
#include <type_traits>

namespace std {
template <class To, class From>
  requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> &&
           is_trivially_copyable_v<From>)
constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
