// The Windows console under the console: keys from the console's input records, bytes from a
// pipe or a file read by a thread of their own, output on the standard output (and the dialogue
// on the console's screen when the keys come from it and the output goes to a file), the interrupt
// keys through the console's control handler and a division fault through a vectored exception
// handler.
//
// The console is used as found: neither its modes nor its code pages are changed, so there is
// nothing to give back, and a program ended from outside (its window closed, the task killed,
// which no handler sees) cannot leave the console changed for the shell that started it. Texts
// reach the screen as UTF-16 through WriteConsoleW, by the code page 866 table, which the classic
// console and Windows Terminal show alike whatever code page the console is set to; typed
// characters arrive as UTF-16 in the input records and go back through the same table. A pipe or
// a file gives and gets CP866 bytes, the programs' own code page, unchanged.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>

#include "console_detail.hpp"
#include "console_io/console.hpp"
#include "console_io/cp866.hpp"
#include "console_io/messages.hpp"
#include "console_io/run_error.hpp"
#include "console_keys.hpp"

namespace console_io::detail {

namespace {

// The status of a program whose standard output has gone (`prog | more` quit early): the one a
// POSIX build gives when SIGPIPE is ignored, so that scripts see one number on both systems.
constexpr int closed_output_status = 141;

// The break notice, set by the control handler, and the event that wakes a read waiting for keys
// or for a pipe.
std::atomic<bool> break_pending{false};
HANDLE break_event = nullptr;
// The thread that Windows made to run the handler: the program ends only once it has ended.
// Under wine a thread that ends while its process ends now and then gets the process killed, its
// exit status lost.
std::atomic<HANDLE> handler_thread{nullptr};

// Ctrl-C and Ctrl-Break. Closing the window, logging off and shutting down are left to the
// default handler, which ends the process: nothing of the console needs giving back.
BOOL WINAPI on_control(DWORD type) {
  if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT) return FALSE;
  HANDLE self = nullptr;
  if (DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self,
                      SYNCHRONIZE, FALSE, 0) != 0) {
    if (HANDLE earlier = handler_thread.exchange(self)) CloseHandle(earlier);
  }
  break_pending.store(true);
  SetEvent(break_event);
  return TRUE;
}

// A division fault of the processor (a division by zero, or the quotient of the smallest
// integer by -1) is run-time error 200 at the faulting instruction, through the installed
// handler like every other failure.
LONG CALLBACK on_exception(EXCEPTION_POINTERS* e) {
  DWORD code = e->ExceptionRecord->ExceptionCode;
  if (code == EXCEPTION_INT_DIVIDE_BY_ZERO || code == EXCEPTION_INT_OVERFLOW) {
    exit_from_signal_handler();
    raise_run_error_at(error_division_by_zero, place_of(e->ExceptionRecord->ExceptionAddress));
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

bool usable(HANDLE h) {
  return h != nullptr && h != INVALID_HANDLE_VALUE;
}

bool is_console(HANDLE h) {
  DWORD mode = 0;
  return usable(h) && GetConsoleMode(h, &mode) != 0;
}

// A standard handle as found on first use (for the output also before start-up, for a run-time
// error then), and whether it is a console's screen.
struct standard_handle {
  explicit standard_handle(DWORD which) : standard_handle(GetStdHandle(which)) {}
  explicit standard_handle(HANDLE h) : handle(h), screen(is_console(h)) {}
  HANDLE handle;
  bool screen;
};

output_kind output_kind_of(const standard_handle& out) {
  if (out.screen) return output_kind::screen;
  if (!usable(out.handle)) return output_kind::device;
  switch (GetFileType(out.handle)) {
    case FILE_TYPE_DISK:
      return output_kind::file;
    case FILE_TYPE_PIPE:
      return output_kind::pipe;
    default:
      return output_kind::device;
  }
}

const standard_handle& the_output() {
  static const standard_handle out(STD_OUTPUT_HANDLE);
  return out;
}

const standard_handle& the_error_output() {
  static const standard_handle err(STD_ERROR_HANDLE);
  return err;
}

// A wait on `handle` and the break event for at most `wait_ms` (none when negative) from `start`.
enum class woken { handle, interrupted, timeout, failed };
woken wait_for(HANDLE handle, int wait_ms, ULONGLONG start) {
  DWORD wait = INFINITE;
  if (wait_ms >= 0) {
    ULONGLONG spent = GetTickCount64() - start;
    wait = spent >= static_cast<ULONGLONG>(wait_ms) ? 0 : static_cast<DWORD>(wait_ms - spent);
  }
  std::array<HANDLE, 2> handles = {break_event, handle};
  switch (WaitForMultipleObjects(2, handles.data(), FALSE, wait)) {
    case WAIT_OBJECT_0:
      return woken::interrupted;
    case WAIT_OBJECT_0 + 1:
      return woken::handle;
    case WAIT_TIMEOUT:
      return woken::timeout;
    default:
      return woken::failed;
  }
}

// Bytes from a pipe or a file, read by a thread of its own: a read of a pipe blocks, and not
// every system lets another thread cancel it (CancelSynchronousIo), yet the interrupt key must be
// acted on while the program waits for a line. The thread reads a chunk, hands it over by the
// `ready` event and waits for `wanted` before it reads the next one into the same place.
class pipe_reader {
 public:
  bool start(HANDLE source) {
    source_ = source;
    ready_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    wanted_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (ready_ == nullptr || wanted_ == nullptr) return false;
    HANDLE thread = CreateThread(nullptr, 0, run, this, 0, nullptr);
    if (thread == nullptr) return false;
    CloseHandle(thread);  // it stays until the process ends
    return true;
  }

  HANDLE ready() const noexcept { return ready_; }
  // After `ready`: the bytes of the chunk, none at the end of the input.
  std::size_t filled() const noexcept { return filled_; }
  const std::uint8_t* chunk() const noexcept { return chunk_.data(); }
  // The chunk is used up: the thread may read the next one.
  void release() noexcept { SetEvent(wanted_); }

 private:
  static DWORD WINAPI run(void* self) {
    auto* r = static_cast<pipe_reader*>(self);
    for (;;) {
      DWORD n = 0;
      // A failure (ERROR_BROKEN_PIPE once the writer has gone) and a read of nothing (the end
      // of a file, and of a pipe under wine) are both the end of the input, for good.
      if (ReadFile(r->source_, r->chunk_.data(), static_cast<DWORD>(r->chunk_.size()), &n,
                   nullptr) == 0) {
        n = 0;
      }
      r->filled_ = n;
      SetEvent(r->ready_);
      // After the end the thread stays until the process ends: under wine a thread that ends
      // while its process ends now and then gets the process killed, its exit status lost.
      if (n == 0) Sleep(INFINITE);
      WaitForSingleObject(r->wanted_, INFINITE);
    }
  }

  HANDLE source_ = nullptr;
  HANDLE ready_ = nullptr;
  HANDLE wanted_ = nullptr;
  std::size_t filled_ = 0;
  std::array<std::uint8_t, 4096> chunk_{};
};

class windows_console final : public console_host {
 public:
  void open();
  void close() noexcept;

  read_status read(std::uint8_t* into, std::size_t room, std::size_t& got, int wait_ms) override;
  // A line needs nothing of the console between its first key and its end: the keys are read
  // as input records whatever the console's modes, so they are never changed and a program
  // that shares the console meanwhile finds it as the user had it. (The default begin_line and
  // end_line.) Nor is a program stopped and continued by job control here: no `continued`.
  int columns() noexcept override;
  bool input_is_data() const noexcept override { return !keyboard_; }
  void write(std::string_view bytes) override;
  bool records() const noexcept override { return aside_.has_value(); }
  void record(std::string_view bytes) override { write_standard_output(bytes); }
  // The console's screen the dialogue is shown on besides a file that gets the output.
  const std::optional<standard_handle>& aside() const noexcept { return aside_; }
  bool take_break() noexcept override;
  void discard_keys() noexcept override;
  const terminal_charset& charset() const noexcept override { return charset_; }

 private:
  read_status read_keys(std::uint8_t* into, std::size_t room, std::size_t& got, int wait_ms);
  read_status read_pipe(std::uint8_t* into, std::size_t room, std::size_t& got, int wait_ms);
  void take_key(const KEY_EVENT_RECORD& key);
  // The screen the dialogue is shown on: the output's, or the one beside a file.
  const standard_handle* screen() const noexcept;
  void show(std::string_view bytes);
  void step_back(bool wrap_pending) noexcept;

  terminal_charset charset_ = terminal_charset::cp866();
  bool open_ = false;
  HANDLE input_ = nullptr;
  bool keyboard_ = false;  // the input is the console's, not a pipe or a file
  bool input_ended_ = false;
  pipe_reader pipe_;
  std::size_t chunk_position_ = 0;
  std::size_t chunk_end_ = 0;
  std::string typed_;  // keys taken from input records, as CP866 bytes not yet handed over
  bool control_handler_ = false;
  void* fault_handler_ = nullptr;
  std::optional<standard_handle> aside_;
};

windows_console& the_console() {
  static windows_console c;
  return c;
}

void windows_console::open() {
  if (open_) return;
  open_ = true;
  input_ = GetStdHandle(STD_INPUT_HANDLE);
  keyboard_ = is_console(input_);
  // Keys typed at the console while the output goes to a file (`series_synth > out.txt`): the
  // dialogue is shown on the console's screen as without the file, which gets what a pipe would.
  if (dialogue_shown_aside(keyboard_, output_kind_of(the_output()))) {
    HANDLE screen =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (is_console(screen)) {
      aside_.emplace(screen);
    } else if (usable(screen)) {
      CloseHandle(screen);
    }
  }
  if (break_event == nullptr) break_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // No standard input at all (a program started without one) is input that has ended.
  if (!keyboard_ && !(usable(input_) && pipe_.start(input_))) input_ended_ = true;
  control_handler_ = SetConsoleCtrlHandler(on_control, TRUE) != 0;
  fault_handler_ = AddVectoredExceptionHandler(1, on_exception);
  std::atexit(at_exit_backstop);
}

void windows_console::close() noexcept {
  if (!open_) return;
  open_ = false;
  if (HANDLE thread = handler_thread.exchange(nullptr)) {
    WaitForSingleObject(thread, 1000);  // it returns right after setting the notice
    CloseHandle(thread);
  }
  if (control_handler_) SetConsoleCtrlHandler(on_control, FALSE);
  control_handler_ = false;
  if (fault_handler_ != nullptr) RemoveVectoredExceptionHandler(fault_handler_);
  fault_handler_ = nullptr;
}

console_host::read_status windows_console::read(std::uint8_t* into, std::size_t room,
                                                std::size_t& got, int wait_ms) {
  if (break_pending.load()) return read_status::interrupted;
  if (input_ended_) return read_status::end;
  return keyboard_ ? read_keys(into, room, got, wait_ms) : read_pipe(into, room, got, wait_ms);
}

void windows_console::take_key(const KEY_EVENT_RECORD& key) {
  console_key k = key_of(key);
  typed_ += k.bytes;
  if (k.interrupt) {
    break_pending.store(true);
    SetEvent(break_event);
  }
}

console_host::read_status windows_console::read_keys(std::uint8_t* into, std::size_t room,
                                                     std::size_t& got, int wait_ms) {
  ULONGLONG start = GetTickCount64();
  for (;;) {
    if (break_pending.load()) return read_status::interrupted;
    if (!typed_.empty()) {
      got = std::min(room, typed_.size());
      std::copy_n(typed_.begin(), got, into);
      typed_.erase(0, got);
      return read_status::bytes;
    }
    switch (wait_for(input_, wait_ms, start)) {
      case woken::interrupted:
        continue;
      case woken::timeout:
        return read_status::timeout;
      case woken::failed:
        return read_status::end;
      case woken::handle:
        break;
    }
    std::array<INPUT_RECORD, 64> records{};
    DWORD n = 0;
    // The console has gone: the input has ended. Ctrl-Z is only a key here, as on any console.
    if (ReadConsoleInputW(input_, records.data(), static_cast<DWORD>(records.size()), &n) == 0) {
      input_ended_ = true;
      return read_status::end;
    }
    for (DWORD i = 0; i < n; ++i) {
      if (records[i].EventType == KEY_EVENT) take_key(records[i].Event.KeyEvent);
    }
  }
}

console_host::read_status windows_console::read_pipe(std::uint8_t* into, std::size_t room,
                                                     std::size_t& got, int wait_ms) {
  if (chunk_position_ == chunk_end_) {
    switch (wait_for(pipe_.ready(), wait_ms, GetTickCount64())) {
      case woken::interrupted:
        return read_status::interrupted;
      case woken::timeout:
        return read_status::timeout;
      case woken::failed:
        input_ended_ = true;
        return read_status::end;
      case woken::handle:
        break;
    }
    chunk_position_ = 0;
    chunk_end_ = pipe_.filled();
    if (chunk_end_ == 0) {
      input_ended_ = true;
      return read_status::end;
    }
  }
  got = std::min(room, chunk_end_ - chunk_position_);
  std::copy_n(pipe_.chunk() + chunk_position_, got, into);
  chunk_position_ += got;
  if (chunk_position_ == chunk_end_) pipe_.release();
  return read_status::bytes;
}

// The width of the screen buffer, where the console wraps the output: the window's width on
// Windows Terminal and on a classic console that wraps on resizing, the buffer's own otherwise.
// Asked before every output, so a resize is followed.
int windows_console::columns() noexcept {
  const standard_handle* out = screen();
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (out == nullptr || GetConsoleScreenBufferInfo(out->handle, &info) == 0) return 0;
  return info.dwSize.X;
}

const standard_handle* windows_console::screen() const noexcept {
  if (aside_) return &*aside_;
  return the_output().screen ? &the_output() : nullptr;
}

// The length of a "move to the last column" (ESC [ n C) at the start of `bytes`, 0 if none.
std::size_t to_last_column(std::string_view bytes) {
  if (!bytes.starts_with("\x1b[")) return 0;
  std::size_t i = 2;
  while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9') ++i;
  return i > 2 && i < bytes.size() && bytes[i] == 'C' ? i + 1 : 0;
}

// Where erasing steps back across a wrapped row, the console writes what a terminal takes (see
// screen_cursor::step_back): "\r" or ESC [ A, then ESC [ n C to the last column. A Windows
// console does not take them unless put into its terminal mode (which is left as found), and
// it wraps as soon as a row's last column is written instead of with the next character; so every
// step back,
// "\b" included, is carried out here, through the cursor's position.
void windows_console::write(std::string_view bytes) {
  if (screen() == nullptr) {
    write_standard_output(bytes);
    return;
  }
  std::size_t plain = 0;  // the start of the text not yet written
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t length = 0;
    bool wrap_pending = false;
    if (bytes[i] == '\b') {
      length = 1;
    } else if (bytes[i] == '\r') {
      std::size_t move = to_last_column(bytes.substr(i + 1));
      if (move != 0) length = 1 + move;
      wrap_pending = move != 0;
    } else if (bytes.substr(i).starts_with("\x1b[A")) {
      std::size_t move = to_last_column(bytes.substr(i + 3));
      if (move != 0) length = 3 + move;
    }
    if (length == 0) {
      ++i;
      continue;
    }
    show(bytes.substr(plain, i - plain));
    step_back(wrap_pending);
    i += length;
    plain = i;
  }
  show(bytes.substr(plain));
}

// Onto the cell before the cursor: from the first column to the last of the row above. A
// console that does hold the wrap back (one in its terminal mode, with the cursor still on the
// last column) needs no move when a terminal's would stay on the row.
void windows_console::step_back(bool wrap_pending) noexcept {
  HANDLE out = screen()->handle;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(out, &info) == 0) return;
  COORD at = info.dwCursorPosition;
  if (at.X == 0) {
    if (at.Y == 0) return;
    at.X = static_cast<SHORT>(info.dwSize.X - 1);
    --at.Y;
  } else if (!(wrap_pending && at.X == info.dwSize.X - 1)) {
    --at.X;
  }
  SetConsoleCursorPosition(out, at);
}

bool windows_console::take_break() noexcept {
  if (!break_pending.exchange(false)) return false;
  ResetEvent(break_event);
  return true;
}

void windows_console::discard_keys() noexcept {
  typed_.clear();
  if (keyboard_) FlushConsoleInputBuffer(input_);
}

// Writes CP866 bytes: to a screen as UTF-16 by the code page 866 table, to a pipe or a file as
// they are. 0 when all of them are written, the system's error code otherwise.
DWORD write_all(const standard_handle& to, std::string_view bytes) noexcept {
  if (!usable(to.handle)) return ERROR_INVALID_HANDLE;
  if (to.screen) {
    std::array<wchar_t, 256> wide{};
    while (!bytes.empty()) {
      std::size_t n = std::min(bytes.size(), wide.size());
      for (std::size_t i = 0; i < n; ++i) {
        wide[i] = static_cast<wchar_t>(cp866::to_unicode(static_cast<std::uint8_t>(bytes[i])));
      }
      bytes.remove_prefix(n);
      const wchar_t* from = wide.data();
      while (n != 0) {
        DWORD written = 0;
        if (WriteConsoleW(to.handle, from, static_cast<DWORD>(n), &written, nullptr) == 0) {
          return GetLastError();
        }
        if (written == 0) return ERROR_WRITE_FAULT;
        from += written;
        n -= written;
      }
    }
    return 0;
  }
  while (!bytes.empty()) {
    DWORD written = 0;
    if (WriteFile(to.handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ==
        0) {
      return GetLastError();
    }
    if (written == 0) return ERROR_WRITE_FAULT;
    bytes.remove_prefix(written);
  }
  return 0;
}

// Beside a file the file is what counts: the screen as far as it goes.
void windows_console::show(std::string_view bytes) {
  if (aside_) {
    write_all(*aside_, bytes);
    return;
  }
  write_standard_output(bytes);
}

// The output has gone: end quietly, as a POSIX build ends when it has no SIGPIPE to die of.
[[noreturn]] void end_without_output() noexcept {
  // No thread of a computation is left running into the exit, where the system's end of the
  // process could wait on a lock one of them holds.
  stop_workers();
  close_terminal();
  _exit(closed_output_status);
}

// The system's text of an error, in CP866, as one line: "There is not enough space on the disk",
// in the language of the user's Windows. Without the heap: a division fault may be what is
// being reported when the output fails.
void append_error_text(DWORD error, std::array<char, 320>& into, std::size_t& size) noexcept {
  std::array<wchar_t, 256> text{};
  DWORD n = FormatMessageW(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK,
      nullptr, error, 0, text.data(), static_cast<DWORD>(text.size()), nullptr);
  // The system's texts end with a full stop and a line end, which a message line does not.
  while (n != 0 && (text[n - 1] == L' ' || text[n - 1] == L'\r' || text[n - 1] == L'\n' ||
                    text[n - 1] == L'.')) {
    --n;
  }
  if (n == 0) {  // an error the system has no text for: its number
    std::array<char, 16> digits{};
    std::size_t count = 0;
    do {
      digits[count++] = static_cast<char>('0' + error % 10);
      error /= 10;
    } while (error != 0);
    for (const char* c = "error "; *c != '\0' && size < into.size(); ++c) into[size++] = *c;
    while (count != 0 && size < into.size()) into[size++] = digits[--count];
    return;
  }
  for (DWORD i = 0; i < n && size < into.size(); ++i) {
    wchar_t ch = text[i];
    std::optional<std::uint8_t> b = ch < 0x80
                                        ? std::optional<std::uint8_t>(static_cast<std::uint8_t>(ch))
                                        : cp866::from_unicode(ch);
    into[size++] = b && *b >= 32 ? static_cast<char>(*b) : '?';
  }
}

// Output that cannot be written (a full disk, a standard output closed or never given, a
// console gone) ends the program at once, so that a transcript that lacks its lines never looks
// like a whole one: one line on the standard error, and a status of its own.
[[noreturn]] void end_on_write_error(DWORD error) noexcept {
  stop_workers();  // as in end_without_output
  close_terminal();
  std::array<char, 320> line{};
  std::size_t size = 0;
  auto text = [&](const char* s) {
    while (*s != '\0' && size < line.size()) line[size++] = *s++;
  };
  // The console's own set is CP866, the catalogue's too: the message goes as it is.
  std::string head = in_terminal_set(tr("{}: write error:"), {program_name()});
  text(head.c_str());
  text(" ");
  append_error_text(error, line, size);
  text("\n");
  write_standard_error({line.data(), size});
  _exit(exit_write_error);
}

}  // namespace

// Windows sends keys, not the escape sequences of a terminal: function and cursor keys carry no
// character and are dropped here, and an Esc goes in followed by a NUL (a control code, which the
// line editor ignores), so that the decoder knows at once that no sequence follows it.
console_key key_of(const KEY_EVENT_RECORD& key) {
  console_key k;
  if (key.bKeyDown == 0) return k;
  DWORD state = key.dwControlKeyState;
  bool alt = (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
  bool ctrl = (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
  // Alt with a key is ignored; Ctrl with Alt is AltGr, which types characters.
  if (alt && !ctrl) return k;
  wchar_t ch = key.uChar.UnicodeChar;
  std::string one;
  if (key.wVirtualKeyCode == VK_ESCAPE || ch == 27) {
    one.assign("\x1b\0", 2);  // under wine the Esc key carries no character
  } else if (key.wVirtualKeyCode == VK_BACK) {
    one = "\b";
  } else if (key.wVirtualKeyCode == VK_RETURN) {
    one = "\r";
  } else if (ch == 0) {
    return k;  // a function, cursor or shift key
  } else if (ch == 3) {
    // Ctrl-C as a key: the console was handed over with its own handling of Ctrl-C turned off.
    k.interrupt = true;
    return k;
  } else if (std::optional<std::uint8_t> b = cp866::from_unicode(ch)) {
    one = static_cast<char>(*b);
  } else {
    return k;  // a character that code page 866 lacks
  }
  for (WORD i = 0; i < std::max<WORD>(key.wRepeatCount, 1); ++i) k.bytes += one;
  return k;
}

console_host& system_terminal() {
  windows_console& c = the_console();
  c.open();
  return c;
}

void close_terminal() noexcept {
  the_console().close();
}

// The console's modes are never changed: nothing for a pager to keep.
void wait_for_pager() noexcept {}

terminal_charset locale_charset() {
  return terminal_charset::cp866();
}

void write_standard_output(std::string_view bytes) noexcept {
  DWORD error = write_all(the_output(), bytes);
  if (error == 0) return;
  // ERROR_NO_DATA on Windows, ERROR_PIPE_NOT_CONNECTED under wine: the reader has gone.
  if (error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED) {
    end_without_output();
  }
  end_on_write_error(error);
}

void show_aside(std::string_view bytes) noexcept {
  if (const std::optional<standard_handle>& screen = the_console().aside()) {
    write_all(*screen, bytes);
  }
}

void write_standard_error(std::string_view bytes) noexcept {
  write_all(the_error_output(), bytes);  // nowhere left to say it: the status still tells
}

}  // namespace console_io::detail
