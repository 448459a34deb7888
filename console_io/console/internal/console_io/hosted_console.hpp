// The console without its terminal: the reads over the input line, the output batching and the
// line collection, driven through a host that does the actual waiting and writing. The program
// runs it over the system terminal; the tests run it over a host in memory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console_io/encoding.hpp"
#include "console_io/line_editor.hpp"

namespace console_io {

// Where the reads get their lines from.
class line_source {
 public:
  // Collects a new line and gives its characters, CR LF included; empty at the end of the input.
  // The view stays valid until the next call.
  virtual std::string_view next_line() = 0;

 protected:
  ~line_source() = default;
};

// The reads of typed numbers over the input line: its read position and end, and the error a
// failed read leaves pending. The conversion of a token to a number lies outside.
class line_reader {
 public:
  explicit line_reader(line_source& source) noexcept : source_(&source) {}

  // Skips separators, collecting new lines as needed, and takes the token of at most `limit`
  // characters behind them. Empty at Ctrl-Z, at the end of the input, and while an error is
  // pending.
  std::string_view read_token(std::size_t limit);
  // Discards the rest of the line, its line end included; waits for a line when none is left.
  void read_line_end();

  std::uint16_t pending_io_error() const noexcept { return pending_io_error_; }
  void set_pending_io_error(std::uint16_t code) noexcept { pending_io_error_ = code; }
  // What of the input line is still unread.
  std::string_view unread() const noexcept { return line_.substr(position_); }
  void reset() noexcept;

 private:
  // The character at the read position, collecting a new line when the position is at the end;
  // -1 at the end of the input.
  int current_collecting();

  line_source* source_;
  std::string_view line_;
  std::size_t position_ = 0;
  std::array<char, 64> token_{};
  std::uint16_t pending_io_error_ = 0;
};

// What the console needs from the system.
class console_host {
 public:
  enum class read_status { bytes, timeout, end, interrupted, continued };

  // Waits for keyboard bytes: until some come, the input ends, or `wait_ms` milliseconds pass
  // (when it is not negative). `interrupted` when the break notice is found, also while waiting;
  // `continued` when the program was stopped meanwhile and goes on (the screen may have been
  // used by another program since).
  virtual read_status read(std::uint8_t* into, std::size_t room, std::size_t& got, int wait_ms) = 0;
  // A line is being collected from the first read for it to its end: keys come one at a time
  // only in between, and the keyboard is as the user had it while the program computes.
  // Gives true when the keys typed since the previous line went through the terminal's own line
  // editing, which turns Enter into LF: an LF then is a new Enter, never the second half of a
  // CR LF whose CR ended the previous line.
  virtual bool begin_line() noexcept { return false; }
  virtual void end_line() noexcept {}
  // The input comes from no terminal (a pipe, a file): its lines are data (line_editor).
  virtual bool input_is_data() const noexcept { return false; }
  // The width of the screen the output is shown on, in columns; 0 when the output goes to no
  // terminal (a file, a pipe), where nothing but plain text may be written.
  virtual int columns() noexcept { return 0; }
  // Shows bytes already in the terminal's character set. The console ends its lines with CR LF,
  // as a terminal needs them; a pipe or a file gets the system's line end instead (the host's
  // writer turns each CR LF, which it never receives split, into it).
  virtual void write(std::string_view bytes) = 0;
  // The system's line end in pipes and files.
  virtual std::string_view pipe_line_end() const noexcept { return "\r\n"; }
  // The screen is not where the output goes (the keys come from a terminal and the output goes
  // to a file): write() shows the dialogue on the terminal, and record() gets what a pipe would
  // receive, for the file.
  virtual bool records() const noexcept { return false; }
  virtual void record(std::string_view) {}
  // Tests and clears the break notice.
  virtual bool take_break() noexcept = 0;
  // Drops the keys waiting in the keyboard buffer.
  virtual void discard_keys() noexcept = 0;
  virtual const terminal_charset& charset() const noexcept = 0;

 protected:
  ~console_host() = default;
};

class console final : private line_source {
 public:
  // How many characters of output wait before they are shown, and how long an Esc waits for
  // the rest of a function key's sequence (terminals send it in one piece).
  static constexpr std::size_t output_batch = 128;
  static constexpr int escape_wait_ms = 50;

  explicit console(console_host& host);
  console(const console&) = delete;
  console& operator=(const console&) = delete;

  // Output of CP866 text: nothing while an error is pending.
  void write(std::string_view text);
  void write_blanks(std::size_t count);
  // Shows what is waiting; then acts on a pending break.
  void flush();
  // The end of the program: shows what is waiting, and acts on no break any more.
  void close();
  // The same from a signal handler: what is waiting is encoded into a fixed buffer and written
  // as it stands, with no allocation (the screen's cursor and the transcript are left as they
  // are, the process ending right after).
  void close_without_allocation() noexcept;

  line_reader& reader() noexcept { return reader_; }
  const line_editor& editor() const noexcept { return editor_; }

  // The transcript of the run from now on: what is shown, in the terminal's character set, as a
  // pipe receives it (a step back is a backspace, and a line drawn again is left out).
  void keep_transcript() noexcept { keeping_ = true; }
  // Bytes written past the console (the exit's message) that belong to the transcript too.
  void add_to_transcript(std::string_view bytes);
  const std::string& transcript() const noexcept { return transcript_; }
  const terminal_charset& charset() const noexcept { return host_->charset(); }

 private:
  std::string_view next_line() override;
  void put(char ch);
  void put_echo();
  // Adds the CP866 text just shown to the transcript.
  void keep(std::string_view text);
  // Adds bytes in the terminal's set to the transcript, with the line ends of a pipe.
  void keep_bytes(std::string_view bytes);
  // Shows the output line of the prompt and what is typed so far again.
  void redraw();
  [[noreturn]] void act_on_break();

  console_host* host_;
  key_decoder keys_;
  line_editor editor_;
  line_reader reader_;
  std::array<char, output_batch> output_{};
  std::size_t output_size_ = 0;
  std::array<std::uint8_t, 256> input_{};
  std::size_t input_position_ = 0;
  std::size_t input_end_ = 0;
  bool input_ended_ = false;
  bool closing_ = false;
  std::string echo_;
  std::string shown_;
  // What the screen shows of the output: the cursor in the current line, that line's text and
  // the line before it (CP866), and the text in front of the line being collected.
  screen_cursor cursor_;
  std::string line_text_;
  std::string previous_line_;
  std::string prompt_;
  // The transcript, and where its cursor stands: that of a pipe, which has no width.
  bool keeping_ = false;
  bool redrawing_ = false;
  std::string kept_;  // the bytes of one keep(), before their line ends are those of a pipe
  std::string transcript_;
  screen_cursor transcript_cursor_;
};

}  // namespace console_io
