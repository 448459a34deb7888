// Waiting for a shared word to change, and waking the threads that wait on it: the one small
// wrapper the synthesis's threads use on every system.
//
// POSIX systems and the page: std::atomic's own wait, a futex (or the page's atomics) under it.
// Windows: WaitOnAddress and WakeByAddress (Windows 8 and later), which compare the word and
// sleep in one step. libstdc++'s wait where there is no futex (every MinGW-w64 build) reads a
// counter, then sleeps on a condition variable without reading it again under its mutex, while
// the waker bumps it without the mutex: a wake-up between the two is lost and the wait never
// ends.
#pragma once

#include <atomic>
#include <cstdint>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX  // std::max, not the macro
#endif
#include <windows.h>
#endif

namespace console_io::detail {

using shared_word = std::atomic<std::uint64_t>;
static_assert(sizeof(shared_word) == sizeof(std::uint64_t) && shared_word::is_always_lock_free);

// Returns once `word` may no longer hold `old` (it may return without a change: the caller
// reads the word again and waits again).
inline void wait_while(shared_word& word, std::uint64_t old) noexcept {
#if defined(_WIN32)
  WaitOnAddress(reinterpret_cast<volatile VOID*>(&word), &old, sizeof old, INFINITE);
#else
  word.wait(old, std::memory_order_acquire);
#endif
}

inline void wake_all(shared_word& word) noexcept {
#if defined(_WIN32)
  WakeByAddressAll(&word);
#else
  word.notify_all();
#endif
}

inline void wake_one(shared_word& word) noexcept {
#if defined(_WIN32)
  WakeByAddressSingle(&word);
#else
  word.notify_one();
#endif
}

}  // namespace console_io::detail
