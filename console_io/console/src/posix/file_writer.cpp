#include "console_io/file_writer.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace console_io {

write_outcome write_whole(int fd, std::string_view bytes) noexcept {
  // SIGPIPE is held back for the write: a pipe without a reader then fails with EPIPE, and the
  // signal it raised is taken back before it is let in again.
  sigset_t pipe, previous;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  sigset_t already;
  sigpending(&already);
  const bool was_pending = sigismember(&already, SIGPIPE) == 1;
  pthread_sigmask(SIG_BLOCK, &pipe, &previous);
  write_outcome outcome{write_end::done};
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      while (poll(&p, 1, -1) < 0 && errno == EINTR) {
      }
      continue;
    }
    outcome = n < 0 && errno == EPIPE ? write_outcome{write_end::reader_gone, EPIPE}
                                      : write_outcome{write_end::failed, n < 0 ? errno : EIO};
    break;
  }
  if (outcome.end == write_end::reader_gone && !was_pending) {
    sigpending(&already);
    if (sigismember(&already, SIGPIPE) == 1) {
      timespec none{0, 0};
      sigtimedwait(&pipe, nullptr, &none);  // the one our write raised
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return outcome;
}

}  // namespace console_io
