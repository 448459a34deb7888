#include "console_io/console.hpp"

#include <array>
#include <memory>

#include "console_detail.hpp"
#include "console_io/number_text.hpp"
#include "console_io/run_error.hpp"

namespace console_io {

// Reads

namespace {
constexpr int ctrl_z = 26;
}

void line_reader::reset() noexcept {
  line_ = {};
  position_ = 0;
  pending_io_error_ = 0;
}

int line_reader::current_collecting() {
  if (position_ == line_.size()) {
    line_ = source_->next_line();
    position_ = 0;
    if (line_.empty()) return -1;
  }
  return static_cast<unsigned char>(line_[position_]);
}

std::string_view line_reader::read_token(std::size_t limit) {
  if (pending_io_error_ != 0) return {};
  // Separators, over as many lines as it takes: the user may press Enter on an empty line.
  for (;;) {
    int c = current_collecting();
    if (c < 0 || c == ctrl_z) return {};
    if (c > 32) break;
    ++position_;
  }
  // The token ends at a separator, always within the line, since every line ends with CR LF.
  std::size_t size = 0;
  while (size < limit && size < token_.size() && position_ < line_.size() &&
         static_cast<unsigned char>(line_[position_]) > 32) {
    token_[size++] = line_[position_++];
  }
  return {token_.data(), size};
}

void line_reader::read_line_end() {
  if (pending_io_error_ != 0) return;
  if (current_collecting() < 0) return;
  while (position_ < line_.size()) {
    char c = line_[position_];
    if (c == ctrl_z) return;
    ++position_;
    if (c == '\r') {
      if (position_ < line_.size() && line_[position_] == '\n') ++position_;
      return;
    }
  }
}

// The console over its host

console::console(console_host& host)
    : host_(&host), keys_(host.charset()), reader_(static_cast<line_source&>(*this)) {
  editor_.set_data(host.input_is_data());
}

void console::put(char ch) {
  output_[output_size_++] = ch;
  if (ch == '\n') {
    flush();
  } else if (output_size_ == output_.size()) {
    // A CR that fills the batch waits for the next one, where its LF may follow: the system's
    // writer turns a whole CR LF into its own line end.
    const bool cr = ch == '\r';
    if (cr) --output_size_;
    flush();
    if (cr) output_[output_size_++] = ch;
  }
}

void console::write(std::string_view text) {
  if (reader_.pending_io_error() != 0) return;
  for (char c : text) put(c);
}

void console::write_blanks(std::size_t count) {
  if (reader_.pending_io_error() != 0) return;
  for (; count != 0; --count) put(' ');
}

void console::flush() {
  if (output_size_ != 0) {
    shown_.clear();
    int width = host_->columns();
    if (width != cursor_.width()) cursor_.set_width(width);
    std::string_view text(output_.data(), output_size_);
    std::size_t plain = 0;  // the start of the text not yet encoded
    for (std::size_t i = 0; i < text.size(); ++i) {
      auto ch = static_cast<std::uint8_t>(text[i]);
      if (ch == '\b') {
        host_->charset().encode(text.substr(plain, i - plain), shown_);
        plain = i + 1;
        cursor_.step_back(shown_);
        if (!line_text_.empty()) line_text_.pop_back();
        continue;
      }
      cursor_.advance(ch);
      if (ch == '\n') {
        previous_line_.swap(line_text_);
        line_text_.clear();
      } else if (ch >= 32) {
        line_text_ += static_cast<char>(ch);
      }
    }
    host_->charset().encode(text.substr(plain), shown_);
    output_size_ = 0;
    host_->write(shown_);
    // Only once it is written: output that fails ends the run without it.
    if ((keeping_ || host_->records()) && !redrawing_) keep(text);
  }
  if (!closing_ && host_->take_break()) act_on_break();
}

void console::keep(std::string_view text) {
  kept_.clear();
  std::size_t plain = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto ch = static_cast<std::uint8_t>(text[i]);
    if (ch == '\b') {
      host_->charset().encode(text.substr(plain, i - plain), kept_);
      plain = i + 1;
      transcript_cursor_.step_back(kept_);
    } else {
      transcript_cursor_.advance(ch);
    }
  }
  host_->charset().encode(text.substr(plain), kept_);
  if (host_->records()) host_->record(kept_);
  if (keeping_) keep_bytes(kept_);
}

void console::keep_bytes(std::string_view bytes) {
  const std::string_view line_end = host_->pipe_line_end();
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      transcript_ += line_end;
      ++i;
    } else {
      transcript_ += bytes[i];
    }
  }
}

void console::add_to_transcript(std::string_view bytes) {
  if (keeping_) keep_bytes(bytes);
}

void console::close() {
  closing_ = true;
  flush();
}

void console::close_without_allocation() noexcept {
  closing_ = true;
  std::array<char, output_batch * terminal_charset::max_form> bytes;
  std::size_t size = 0;
  for (std::size_t i = 0; i < output_size_; ++i) {
    std::string_view form = host_->charset().form(static_cast<std::uint8_t>(output_[i]));
    if (form.empty()) form = "?";
    for (char b : form) bytes[size++] = b;
  }
  output_size_ = 0;
  if (size != 0) host_->write({bytes.data(), size});
}

void console::put_echo() {
  for (char c : echo_) put(c);
  echo_.clear();
}

void console::act_on_break() {
  closing_ = true;
  redrawing_ = false;  // the "^C" belongs to the transcript, also when it comes during a redraw
  host_->discard_keys();
  input_position_ = input_end_;
  keys_.reset();
  for (char c : std::string_view("^C\r\n")) put(c);
  halt(exit_interrupted);
}

void console::redraw() {
  if (host_->columns() == 0) return;  // a file or a pipe keeps the transcript as it was
  redrawing_ = true;
  line_text_.clear();
  std::string text = "\r";
  // A prompt that ended its line is the line above the typed part.
  if (prompt_.empty() && !previous_line_.empty()) text += previous_line_ + "\r\n";
  text += prompt_;
  text += editor_.typed();
  for (char c : text) put(c);
  flush();
  redrawing_ = false;
}

std::string_view console::next_line() {
  editor_.begin();
  if (input_ended_) return {};
  flush();  // a prompt without a line end is on the screen before the keys are read
  prompt_ = line_text_;
  // The terminal takes keys one at a time from the first read of the line to its end; lines
  // pasted ahead are taken from what was read already, without a change.
  bool collecting = false;
  auto complete = [&](std::string_view line) {
    if (collecting) host_->end_line();
    return line;
  };
  for (;;) {
    while (input_position_ < input_end_) {
      for (std::uint8_t k : keys_.feed(input_[input_position_++])) {
        if (editor_.apply(k, echo_)) {
          put_echo();
          flush();
          return complete(editor_.line());
        }
      }
    }
    put_echo();
    flush();
    if (!collecting) {
      if (host_->begin_line()) keys_.forget_cr();
      collecting = true;
    }
    std::size_t got = 0;
    int wait = keys_.escape_waiting() ? escape_wait_ms : -1;
    switch (host_->read(input_.data(), input_.size(), got, wait)) {
      case console_host::read_status::bytes:
        input_position_ = 0;
        input_end_ = got;
        break;
      case console_host::read_status::timeout:
        for (std::uint8_t k : keys_.timeout()) editor_.apply(k, echo_);
        break;
      case console_host::read_status::end:
        for (std::uint8_t k : keys_.timeout()) editor_.apply(k, echo_);
        input_ended_ = true;
        // A last line without its line end still counts, as if Enter ended it.
        if (editor_.length() != 0) editor_.finish(echo_);
        put_echo();
        flush();
        return complete(editor_.line().empty() ? std::string_view{} : editor_.line());
      case console_host::read_status::continued:
        redraw();
        break;
      case console_host::read_status::interrupted:
        act_on_break();
    }
  }
}

namespace detail {
namespace {
std::unique_ptr<console> instance;
}

console& active_console() {
  if (!instance) instance = std::make_unique<console>(system_terminal());
  return *instance;
}

console* open_console() noexcept {
  return instance.get();
}

void use_console_host(console_host* host) {
  instance.reset();
  if (host != nullptr) instance = std::make_unique<console>(*host);
}

}  // namespace detail

// The public operations

void start_up() {
  // A failing operation of the program now ends it through the console's exit, unless the
  // program has installed a handler of its own already.
  if (run_error_handler own = set_run_error_handler(detail::run_error_exit)) {
    set_run_error_handler(own);
  }
  detail::active_console();
}

void write_str(std::string_view text, std::int16_t width) {
  console& c = detail::active_console();
  c.write_blanks(field_padding(width, text.size()));
  c.write(text);
}

void write_char(char ch, std::int16_t width) {
  write_str(std::string_view(&ch, 1), width);
}

void write_line() {
  detail::active_console().write("\r\n");
}

void read_line_end() {
  detail::active_console().reader().read_line_end();
}

void io_check() {
  console* c = detail::open_console();
  if (c == nullptr || c->reader().pending_io_error() == 0) return;
  int code = c->reader().pending_io_error();
  c->reader().set_pending_io_error(0);
  const void* behind = __builtin_extract_return_addr(__builtin_return_address(0));
  raise_run_error_at(code, place_of_call(behind));
}

}  // namespace console_io
