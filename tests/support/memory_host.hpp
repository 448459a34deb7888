// The console's host in memory, shared by the console's tests and the fuzz target of the input
// path: keyboard bytes given in advance, everything shown kept, and the interrupt key on demand.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console_io/encoding.hpp"
#include "console_io/hosted_console.hpp"

namespace testing_support {

// The keys come in chunks, one read per chunk at most; an empty chunk is a pause, where a read
// that waits with a timeout times out (a read without one passes it). A chunk longer than a
// read's room, or than the read size set, takes several reads.
class memory_host final : public console_io::console_host {
 public:
  explicit memory_host(std::vector<std::string> chunks = {},
                       console_io::terminal_charset cs = console_io::terminal_charset::utf8())
      : chunks_(std::move(chunks)), charset_(std::move(cs)) {}
  // All the keys as one chunk.
  explicit memory_host(std::string_view keys,
                       console_io::terminal_charset cs = console_io::terminal_charset::utf8())
      : memory_host(std::vector<std::string>{std::string(keys)}, std::move(cs)) {}

  // The keys are a pipe's or a file's, not a terminal's.
  bool data = false;
  bool input_is_data() const noexcept override { return data; }
  // The line end of the system's pipes and files.
  std::string pipe_end = "\r\n";
  std::string_view pipe_line_end() const noexcept override { return pipe_end; }

  // At most `n` bytes per read.
  void set_read_size(std::size_t n) noexcept { read_size_ = n; }
  // A read that waits with a timeout times out once before each bytes it gets: the bytes of a
  // sequence that the terminal sent in pieces.
  void set_pause_before_waiting_reads(bool on) noexcept { pause_waiting_reads_ = on; }

  read_status read(std::uint8_t* into, std::size_t room, std::size_t& got, int wait_ms) override {
    ++reads;
    if (break_at_read) return read_status::interrupted;
    while (next_ < chunks_.size() && offset_ == chunks_[next_].size()) {
      const bool pause = chunks_[next_].empty();
      ++next_;
      offset_ = 0;
      if (pause && wait_ms >= 0) return read_status::timeout;
    }
    if (next_ == chunks_.size()) {
      ++reads_at_end;
      return read_status::end;
    }
    if (offset_ == 0 && chunks_[next_] == continued_mark) {
      ++next_;
      return read_status::continued;
    }
    if (pause_waiting_reads_ && wait_ms >= 0 && !paused_) {
      paused_ = true;
      return read_status::timeout;
    }
    paused_ = false;
    const std::string& chunk = chunks_[next_];
    got = std::min({room, read_size_, chunk.size() - offset_});
    std::memcpy(into, chunk.data() + offset_, got);
    offset_ += got;
    return read_status::bytes;
  }
  void write(std::string_view bytes) override {
    batches.emplace_back(bytes);
    shown += bytes;
    if (mirror_to_stderr) (void)!::write(2, bytes.data(), bytes.size());
  }
  bool take_break() noexcept override { return std::exchange(break_after_output, false); }
  void discard_keys() noexcept override {
    next_ = chunks_.size();
    offset_ = 0;
  }
  bool begin_line() noexcept override {
    lines_begun += "<";
    return terminal_edits_between_lines;
  }
  void end_line() noexcept override { lines_begun += ">"; }
  int columns() noexcept override { return width; }
  const console_io::terminal_charset& charset() const noexcept override { return charset_; }

  // A chunk that stands for a stop and a continuation of the program in the middle of a read.
  static constexpr const char* continued_mark = "<continued>";

  // Every key has been read.
  bool used_up() const noexcept {
    for (std::size_t i = next_; i < chunks_.size(); ++i)
      if (chunks_[i].size() > (i == next_ ? offset_ : 0)) return false;
    return true;
  }
  // The end of the input has been met.
  bool ended() const noexcept { return reads_at_end > 0; }

  std::string shown;                 // everything written
  std::vector<std::string> batches;  // the same, write by write
  long reads = 0;                    // calls of read
  long reads_at_end = 0;             // of them, those that met the end
  bool break_at_read = false;        // every read finds the interrupt key
  bool break_after_output = false;   // the next flush finds it, once
  bool mirror_to_stderr = false;     // for a test that dies of the key: shows what it wrote
  std::string lines_begun;           // "<" where a line's collection began, ">" where it ended
  int width = 0;                     // the terminal's columns; 0: not known
  bool terminal_edits_between_lines = false;  // begin_line's answer: see console_host

 private:
  std::vector<std::string> chunks_;
  std::size_t next_ = 0;
  std::size_t offset_ = 0;
  std::size_t read_size_ = std::numeric_limits<std::size_t>::max();
  bool pause_waiting_reads_ = false;
  bool paused_ = false;
  console_io::terminal_charset charset_;
};

}  // namespace testing_support
