// The web build's C++ library (libc++ 13) lacks std::bit_cast, though its compiler has the
// builtin behind it. The build includes this header in front of every source, so the number
// core keeps using std::bit_cast as written; with a library that has it, nothing is added.
#pragma once

#include <version>

#if !defined(__cpp_lib_bit_cast)
namespace std {
// The builtin itself rejects types of different sizes or that are not trivially copyable.
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
