// Writing bytes whole to a file descriptor, as every output of ours is written on a POSIX
// system: the programs' lines, the files and the standard output of their pictures and data.
#pragma once

#include <signal.h>

#include <string_view>

namespace console_io {

// The status of a program whose output's reader has gone (`prog | head -1`), as shells show a
// program killed by SIGPIPE; no message goes with it.
inline constexpr int exit_output_gone = 128 + SIGPIPE;

enum class write_end {
  done,         // every byte is written
  reader_gone,  // a pipe without a reader (EPIPE): the output is no longer wanted
  failed,       // another failure; `error` has its errno
};
struct write_outcome {
  write_end end;
  int error = 0;
};

// Writes all of `bytes`. A write interrupted by a signal goes on; one that would block (the
// descriptor set non-blocking by whoever shares it with us) waits until it can go on. Never
// raises SIGPIPE itself, so that the caller decides how a gone reader ends. Safe in a signal
// handler: no heap, no locks.
write_outcome write_whole(int fd, std::string_view bytes) noexcept;

}  // namespace console_io
