// The system terminal under the console: keys one at a time while a line is collected on a
// terminal, plain bytes from a pipe or a file, output on the standard output, and the signals
// that stand for the interrupt key and for the ways a program can be stopped from outside.
//
// The terminal is borrowed: its settings are saved once when the console opens, changed only
// while a line is collected (and in the one respect that the interrupt key needs, below), and
// given back exactly as found on every way out (the exit sequence, a terminating signal, a
// failed output) and while the program is stopped by job control. Between the lines the
// terminal is the user's own, so that another program that saves and restores it meanwhile
// (a pager reading our output) finds it as the user left it.
//
// With the keys from a terminal and the output in a pipe (`prog | tee log`), what reads the pipe
// shows the dialogue, the answers included; the terminal's own echo would show each answer a
// second time. So while a line is collected, and only when the terminal is in its line mode
// with its echo on, the echo alone is held back (ECHO and ECHONL); it is given back when the
// line is taken, and on every way out, but only where the terminal still shows exactly that
// change: a pager that has taken the terminal meanwhile is left alone. Such a pager has saved
// the change as the terminal's own and puts it back when it quits, after the program may have
// ended; the end of the program then waits for the pager to give the terminal back, and gives
// the echo back.
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console_detail.hpp"
#include "console_io/console.hpp"
#include "console_io/cp866.hpp"
#include "console_io/file_writer.hpp"
#include "console_io/messages.hpp"
#include "console_io/run_error.hpp"

namespace console_io::detail {

namespace {

// The break notice: set by the interrupt key at any moment, acted on at the console's next key
// read or after its next output.
volatile std::sig_atomic_t break_pending = 0;
// The program was continued after a stop while a line was being collected.
volatile std::sig_atomic_t continued_in_line = 0;
// How many times the program was continued (on_stop).
volatile std::sig_atomic_t continues = 0;
// The window changed its size: its width is asked again before the next output.
volatile std::sig_atomic_t window_changed = 1;

// The signals start-up takes over; each is given back as it was found.
enum signal_slot {
  s_int,
  s_term,
  s_hup,
  s_quit,
  s_tstp,
  s_cont,
  s_winch,
  s_pipe,
  s_fpe,
  slot_count
};
constexpr std::array<int, slot_count> signal_numbers = {
    SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH, SIGPIPE, SIGFPE};

class terminal final : public console_host {
 public:
  void open();
  void close() noexcept;
  // The settings the program wants now: the line's while one is collected, otherwise those
  // between the lines. Only in the foreground, where a change does not stop the program.
  void apply_wanted() noexcept;
  // The settings as found, while stopped.
  void give_back() noexcept;
  bool collecting() const noexcept { return collecting_ != 0; }
  // The last step of the program: see wait_for_pager().
  void settle() noexcept;
  bool pipe_was_ignored() const noexcept { return pipe_ignored_; }

  read_status read(std::uint8_t* into, std::size_t room, std::size_t& got, int wait_ms) override;
  bool begin_line() noexcept override;
  void end_line() noexcept override;
  int columns() noexcept override;
  bool input_is_data() const noexcept override { return input_is_data_; }
  void write(std::string_view bytes) override {
    if (screen_ < 0) {
      write_standard_output(bytes);
    } else {
      write_whole(screen_, bytes);  // the file is what counts: the terminal as far as it goes
    }
  }
  bool records() const noexcept override { return screen_ >= 0; }
  void record(std::string_view bytes) override { write_standard_output(bytes); }
  // The terminal the dialogue is shown on besides a file that gets the output; -1: none.
  int screen() const noexcept { return screen_; }
  std::string_view pipe_line_end() const noexcept override { return "\n"; }
  bool take_break() noexcept override;
  void discard_keys() noexcept override;
  const terminal_charset& charset() const noexcept override { return charset_; }

 private:
  enum mode : int { as_found, between_lines, in_line };
  void set_mode(mode m, int when) noexcept;
  // Which settings a mode stands for: between the lines they may be those found.
  int settings_of(int m) const noexcept {
    return m == between_lines && between_is_found_ ? as_found : m;
  }
  void take_signal(signal_slot slot, void (*handler)(int));
  void hold_echo() noexcept;
  void release_echo() noexcept;

  terminal_charset charset_ = terminal_charset::utf8();
  bool open_ = false;
  bool is_tty_ = false;
  bool output_is_tty_ = false;
  int screen_ = -1;
  bool cursor_moves_ = false;  // the terminal takes the sequences that move the cursor
  bool input_is_data_ = false;
  int columns_ = 0;
  volatile std::sig_atomic_t mode_ = as_found;
  volatile std::sig_atomic_t collecting_ = 0;
  termios original_{};
  termios between_{};
  termios line_settings_{};
  bool between_is_found_ = true;
  // The terminal's echo is held back while a line is collected (the output goes to a pipe).
  bool holds_echo_ = false;
  volatile std::sig_atomic_t echo_held_ = 0;
  // Another program changed the terminal while the echo was held: it may have saved the
  // change, to put it back later.
  volatile std::sig_atomic_t echo_taken_ = 0;
  termios echo_found_{};
  termios echo_off_{};
  std::array<struct sigaction, slot_count> previous_{};
  std::array<bool, slot_count> taken_{};
  bool pipe_ignored_ = false;
};

terminal& the_terminal() {
  static terminal t;
  return t;
}

// The codeset of the user's locale, without leaving the process in that locale. A locale that
// is not installed here still names the set its user's terminal shows: "ru_RU.KOI8-R@euro" in
// the first of LC_ALL, LC_CTYPE and LANG that is set gives "KOI8-R" (`named` is then true).
std::string locale_codeset(bool& named) {
  named = false;
  std::string previous = std::setlocale(LC_CTYPE, nullptr);
  std::string codeset;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    codeset = nl_langinfo(CODESET);
  } else {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      const char* value = std::getenv(variable);
      if (value == nullptr || *value == '\0') continue;
      std::string_view locale = value;
      std::size_t dot = locale.find('.');
      if (dot != std::string_view::npos) {
        std::string_view set = locale.substr(dot + 1);
        codeset = set.substr(0, set.find('@'));
        named = !codeset.empty();
      }
      break;
    }
  }
  std::setlocale(LC_CTYPE, previous.c_str());
  return codeset;
}

// Whether the terminal named by TERM is one whose cursor the console may move with escape
// sequences (ESC [ A, ESC [ n C): not one that says it cannot ("dumb", or no TERM at all), nor
// one that the system's terminal descriptions do not know, which may take them for text.
bool terminal_moves_cursor() {
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0) return false;
  if (std::strchr(term, '/') != nullptr) return false;  // a name, never a path
  std::string dirs;
  for (const char* variable : {"TERMINFO", "TERMINFO_DIRS"}) {
    if (const char* value = std::getenv(variable)) (dirs += value) += ':';
  }
  if (const char* home = std::getenv("HOME")) (dirs += home) += "/.terminfo:";
  dirs += "/etc/terminfo:/lib/terminfo:/usr/share/terminfo:/usr/lib/terminfo";
  // An entry is filed under its first letter, or that letter's code in hexadecimal.
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(term[0]));
  std::size_t start = 0;
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    start = end + 1;
    if (dir.empty()) continue;
    for (const std::string& folder : {std::string(1, term[0]), std::string(hex)}) {
      if (access((dir + "/" + folder + "/" + term).c_str(), R_OK) == 0) return true;
    }
  }
  return false;
}

output_kind output_kind_of(int fd) {
  if (isatty(fd) == 1) return output_kind::screen;
  struct stat out {};
  if (fstat(fd, &out) != 0) return output_kind::device;
  if (S_ISREG(out.st_mode)) return output_kind::file;
  if (S_ISFIFO(out.st_mode) || S_ISSOCK(out.st_mode)) return output_kind::pipe;
  return output_kind::device;
}

// What the stop handler holds back while it runs, besides SIGTSTP itself (on_stop).
sigset_t stop_handler_mask() {
  sigset_t mask;
  sigemptyset(&mask);
  sigaddset(&mask, SIGCONT);
  return mask;
}

// Keys one at a time, unechoed and untranslated: the console echoes and edits them itself.
// Output processing stays, so a stray "\n" from elsewhere still returns the carriage. The
// interrupt key still raises SIGINT, but Ctrl-\ and Ctrl-Z arrive as keys (ignored), and with
// IXON off Ctrl-S is an editing key instead of stopping the output.
termios line_from(const termios& original) {
  termios t = original;
  t.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | ISTRIP | INPCK | BRKINT | IXON);
  t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
  t.c_cflag = (t.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | CS8;
  t.c_cc[VQUIT] = _POSIX_VDISABLE;
  t.c_cc[VSUSP] = _POSIX_VDISABLE;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return t;
}

// Between the lines the terminal is the user's, but for one thing: the interrupt key pressed
// while the program computes or prints must not be echoed by the terminal as "^C", since the
// console writes "^C" itself when it acts on it, after the output batch (one "^C", where it
// stands when the key is pressed at a prompt).
termios between_from(const termios& original) {
  termios t = original;
  t.c_lflag &= ~static_cast<tcflag_t>(ECHOCTL);
  return t;
}

// The same settings, as the terminal reports them (the C library's copy has room it never
// fills).
bool same_settings(const termios& a, const termios& b) noexcept {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

// The signals whose handlers change the terminal, held back while the echo is held or given
// back, so that the record of the change and the terminal never disagree; and SIGTTOU, so that
// a program ended while in the background gives the echo back instead of stopping there.
class terminal_signals_held {
 public:
  terminal_signals_held() noexcept {
    sigset_t all;
    sigemptyset(&all);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGTTOU}) {
      sigaddset(&all, sig);
    }
    sigprocmask(SIG_BLOCK, &all, &previous_);
  }
  ~terminal_signals_held() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  terminal_signals_held(const terminal_signals_held&) = delete;
  terminal_signals_held& operator=(const terminal_signals_held&) = delete;

 private:
  sigset_t previous_;
};

void on_interrupt(int) {
  break_pending = 1;
}

// SIGTERM, SIGHUP, SIGQUIT: give the terminal back, then die of the signal as without us.
void on_terminating(int sig) {
  close_terminal();
  ::signal(sig, SIG_DFL);
  ::raise(sig);  // delivered as the handler returns
}

// A stop (Ctrl-Z between the lines, or a signal from outside; in a line Ctrl-Z is only a key):
// the shell gets the terminal as it was, and the program's settings come back when it goes on
// in the foreground.
//
// A SIGCONT may follow the SIGTSTP at any moment, also before the process has stopped: it must
// leave the process running. The process stops itself by a SIGTSTP of its own, held back (the
// handler blocks it) until it is ready; once that is pending, a SIGCONT discards it, or
// continues the process once stopped. Before, the SIGCONT is seen: the handler starts with
// SIGCONT held back too (stop_handler_mask), so one that came since the SIGTSTP is pending
// there; from then on SIGCONT is let in and its handler counts it. Sending a stop signal
// discards a SIGCONT not yet handled, so the stop is sent directly, without the C library's
// raise(), which holds every signal back while it sends.
void on_stop(int) {
  int saved_errno = errno;
  const int seen = continues;
  sigset_t cont;
  sigemptyset(&cont);
  sigaddset(&cont, SIGCONT);
  sigset_t pending;
  sigpending(&pending);
  if (sigismember(&pending, SIGCONT) == 1) {  // continued already: nothing to stop for
    errno = saved_errno;
    return;
  }
  sigprocmask(SIG_UNBLOCK, &cont, nullptr);
  the_terminal().give_back();
  ::signal(SIGTSTP, SIG_DFL);
  if (continues == seen) {
    ::syscall(SYS_tgkill, getpid(), static_cast<pid_t>(::syscall(SYS_gettid)), SIGTSTP);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    if (continues != seen) {
      timespec none{0, 0};
      sigtimedwait(&stop, nullptr, &none);  // takes the stop back
    } else {
      sigprocmask(SIG_UNBLOCK, &stop, nullptr);  // the process stops here until SIGCONT
    }
  }
  struct sigaction again {};
  again.sa_handler = on_stop;
  again.sa_mask = stop_handler_mask();
  sigaction(SIGTSTP, &again, nullptr);
  the_terminal().apply_wanted();
  errno = saved_errno;
}

// Also after SIGSTOP, which cannot be caught: the shell has reset the terminal meanwhile, and
// has written on the screen, so a line being collected is shown again.
void on_continue(int) {
  int saved_errno = errno;
  continues = continues + 1;
  the_terminal().apply_wanted();
  if (the_terminal().collecting()) continued_in_line = 1;
  errno = saved_errno;
}

void on_window_change(int) {
  window_changed = 1;
}

// A division fault of the processor is run-time error 200 at the faulting instruction, through
// the installed handler like every other failure.
void on_division_fault(int, siginfo_t* info, void*) {
  exit_from_signal_handler();
  raise_run_error_at(error_division_by_zero, place_of(info->si_addr));
}

void terminal::take_signal(signal_slot slot, void (*handler)(int)) {
  int sig = signal_numbers[slot];
  struct sigaction now {};
  sigaction(sig, nullptr, &now);
  previous_[slot] = now;
  // A signal ignored at start (nohup, a background job) stays ignored.
  if (now.sa_handler == SIG_IGN) {
    if (slot == s_pipe) pipe_ignored_ = true;
    return;
  }
  struct sigaction next {};
  sigemptyset(&next.sa_mask);
  next.sa_flags = 0;  // no SA_RESTART: a waiting read must wake up for the interrupt key
  if (slot == s_fpe) {
    next.sa_sigaction = on_division_fault;
    next.sa_flags = SA_SIGINFO;
  } else {
    next.sa_handler = handler;
    // A stop waits for the continuation's handler to end, so that it never runs inside it.
    if (slot == s_cont) sigaddset(&next.sa_mask, SIGTSTP);
    if (slot == s_tstp) next.sa_mask = stop_handler_mask();
  }
  sigaction(sig, &next, nullptr);
  taken_[slot] = true;
}

void terminal::open() {
  if (open_) return;
  open_ = true;
  charset_ = locale_charset();
  output_is_tty_ = isatty(STDOUT_FILENO) == 1;
  const bool keys_typed = isatty(STDIN_FILENO) == 1;
  const output_kind output = output_kind_of(STDOUT_FILENO);
  if (dialogue_shown_aside(keys_typed, output)) {
    screen_ = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
  }
  const bool shown = output_is_tty_ || screen_ >= 0;
  cursor_moves_ = shown && terminal_moves_cursor();
  input_is_data_ = !keys_typed;
  // The console edits the line itself only where it shows it: with the output in a pipe or a
  // device the keys are read as the terminal gives them (its own line editing, or that of a
  // pager reading the pipe), and the terminal's modes are never taken, so that a program that
  // shares it meanwhile (`fft_demo | less`) always restores it as the user had it. Only its
  // echo is held back while a line is typed before a pipe, whose reader shows the line.
  is_tty_ = shown && keys_typed && tcgetattr(STDIN_FILENO, &original_) == 0;
  holds_echo_ = terminal_echo_held_back(keys_typed, output);
  if (is_tty_) {
    line_settings_ = line_from(original_);
    between_ = between_from(original_);
    between_is_found_ = std::memcmp(&between_, &original_, sizeof between_) == 0;
  }
  take_signal(s_int, on_interrupt);
  take_signal(s_term, on_terminating);
  take_signal(s_hup, on_terminating);
  take_signal(s_quit, on_terminating);
  if (is_tty_ || holds_echo_) {
    take_signal(s_tstp, on_stop);
    take_signal(s_cont, on_continue);
  }
  if (shown) take_signal(s_winch, on_window_change);
  take_signal(s_pipe, SIG_IGN);  // a closed output shows as EPIPE, so the terminal is restored
  take_signal(s_fpe, nullptr);
  std::atexit(at_exit_backstop);
  apply_wanted();
}

void terminal::set_mode(mode m, int when) noexcept {
  if (!is_tty_ || mode_ == m) return;
  // The mode is recorded before it is applied: a stop that comes in between then gives the
  // terminal back, and the continuation applies the mode again.
  int previous = mode_;
  mode_ = m;
  // No call where the settings stay the same: setting them again could only undo a change
  // that another program on the terminal has made meanwhile.
  if (settings_of(m) == settings_of(previous)) return;
  const termios& t = m == in_line ? line_settings_ : m == between_lines ? between_ : original_;
  if (tcsetattr(STDIN_FILENO, when, &t) != 0 && mode_ == m) mode_ = previous;
}

void terminal::apply_wanted() noexcept {
  if (!open_ || (!is_tty_ && !holds_echo_)) return;
  if (tcgetpgrp(STDIN_FILENO) != getpgrp()) return;  // in the background it would stop us again
  if (holds_echo_) {
    if (collecting_ != 0) {
      hold_echo();
    } else {
      release_echo();
    }
    return;
  }
  // TCSADRAIN, not TCSAFLUSH: keys typed ahead, or pasted, are kept for the next read.
  set_mode(collecting_ != 0 ? in_line : between_lines, TCSADRAIN);
}

void terminal::give_back() noexcept {
  set_mode(as_found, TCSANOW);
  release_echo();
}

// Only the echo changes, and only from the line mode with its echo on, so that what is given
// back is known whatever else the terminal's settings are. TCSANOW: nothing waits for the
// terminal's output (held by Ctrl-S, it would never drain), and typed-ahead keys are kept.
void terminal::hold_echo() noexcept {
  if (echo_held_ != 0) return;
  terminal_signals_held held;
  termios now{};
  if (tcgetattr(STDIN_FILENO, &now) != 0) return;
  if (echo_taken_ != 0) {
    // A pager that saved the change has put it back: the echo is given back now. Until then
    // the record of the change is kept for it, and the echo is left as it is.
    if (!same_settings(now, echo_off_)) return;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &echo_found_) != 0) return;
    echo_taken_ = 0;
    now = echo_found_;
  }
  const tcflag_t needed = ICANON | ECHO;
  if ((now.c_lflag & needed) != needed) return;  // a pager's, or the user's own, without echo
  termios off = now;
  off.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
  if (tcsetattr(STDIN_FILENO, TCSANOW, &off) != 0) return;
  termios applied{};
  if (tcgetattr(STDIN_FILENO, &applied) != 0) applied = off;
  echo_found_ = now;
  echo_off_ = applied;
  echo_held_ = 1;
}

void terminal::release_echo() noexcept {
  if (echo_held_ == 0) return;
  terminal_signals_held held;
  echo_held_ = 0;
  termios now{};
  if (tcgetattr(STDIN_FILENO, &now) != 0) return;
  if (same_settings(now, echo_off_)) {
    tcsetattr(STDIN_FILENO, TCSANOW, &echo_found_);
  } else {
    echo_taken_ = 1;
  }
}

void terminal::settle() noexcept {
  if (echo_taken_ == 0) return;
  echo_taken_ = 0;
  // A pager reads to the end of its input before it takes keys (its first page may wait for
  // it): the output ends here. The terminal does not tell when its settings change, so they
  // are looked at every 20 ms until the pager has given it back, which only its user decides.
  ::close(STDOUT_FILENO);
  for (;;) {
    termios now{};
    if (tcgetattr(STDIN_FILENO, &now) != 0 || tcgetpgrp(STDIN_FILENO) != getpgrp()) return;
    if (same_settings(now, echo_off_)) {
      tcsetattr(STDIN_FILENO, TCSANOW, &echo_found_);
      return;
    }
    if ((now.c_lflag & ICANON) != 0) return;  // given back as it was found: nothing of ours
    timespec period{0, 20'000'000};
    nanosleep(&period, nullptr);
  }
}

bool terminal::begin_line() noexcept {
  // Between the lines (and before the first) the terminal edited what was typed itself, its
  // Enter made LF by ICRNL.
  const bool own_editing = mode_ != in_line;
  collecting_ = 1;
  apply_wanted();
  return own_editing && mode_ == in_line;
}

void terminal::end_line() noexcept {
  collecting_ = 0;
  continued_in_line = 0;
  apply_wanted();
}

int terminal::columns() noexcept {
  // A terminal whose cursor cannot be moved gets plain text, as a pipe does.
  if (!cursor_moves_) return 0;
  if (window_changed != 0) {
    window_changed = 0;
    winsize w{};
    columns_ = ioctl(screen_ >= 0 ? screen_ : STDOUT_FILENO, TIOCGWINSZ, &w) == 0 ? w.ws_col : 0;
  }
  return columns_;
}

void terminal::close() noexcept {
  if (!open_) return;
  give_back();
  open_ = false;
  for (std::size_t i = 0; i < slot_count; ++i) {
    if (taken_[i]) sigaction(signal_numbers[i], &previous_[i], nullptr);
    taken_[i] = false;
  }
}

console_host::read_status terminal::read(std::uint8_t* into, std::size_t room, std::size_t& got,
                                         int wait_ms) {
  // SIGINT and SIGCONT are let in only while ppoll waits, so a notice set just before the wait
  // wakes it instead of being missed until the next key.
  sigset_t interrupt, previous;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  sigaddset(&interrupt, SIGCONT);
  sigprocmask(SIG_BLOCK, &interrupt, &previous);
  read_status result = read_status::end;
  for (;;) {
    if (break_pending != 0) {
      result = read_status::interrupted;
      break;
    }
    if (continued_in_line != 0) {
      continued_in_line = 0;
      result = read_status::continued;
      break;
    }
    pollfd p{STDIN_FILENO, POLLIN, 0};
    timespec wait{wait_ms / 1000, static_cast<long>(wait_ms % 1000) * 1000000L};
    int r = ppoll(&p, 1, wait_ms < 0 ? nullptr : &wait, &previous);
    if (r < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      break;  // no input to be had: its end
    }
    if (r == 0) {
      result = read_status::timeout;
      break;
    }
    if ((p.revents & POLLNVAL) != 0) break;
    ssize_t n = ::read(STDIN_FILENO, into, room);
    if (n > 0) {
      got = static_cast<std::size_t>(n);
      result = read_status::bytes;
      break;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    break;  // 0, or EIO from a terminal that has gone away: the end of input, for good
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  return result;
}

bool terminal::take_break() noexcept {
  if (break_pending == 0) return false;
  break_pending = 0;
  return true;
}

void terminal::discard_keys() noexcept {
  if (is_tty_) tcflush(STDIN_FILENO, TCIFLUSH);
}

// The output has gone (`prog | head -1`): end as a program killed by SIGPIPE ends, so that
// shells see the usual status, with the terminal given back first.
[[noreturn]] void end_without_output() noexcept {
  bool ignored = the_terminal().pipe_was_ignored();
  close_terminal();
  end_of_run(exit_output_gone, true);
  wait_for_pager();
  if (!ignored) {
    ::signal(SIGPIPE, SIG_DFL);
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    sigprocmask(SIG_UNBLOCK, &pipe, nullptr);
    ::raise(SIGPIPE);
  }
  _exit(exit_output_gone);  // SIGPIPE was ignored by whoever started us
}

// Output that cannot be written (a full disk, a closed standard output, a failing device) ends
// the program at once, so that a transcript that lacks its lines never looks like a whole one:
// one line on the standard error, the terminal given back, and a status of its own.
[[noreturn]] void end_on_write_error(int error) noexcept {
  close_terminal();
  std::string text = tr("{}: write error:");
  text += ' ';
  text += error_text(error);
  text += '\n';
  write_standard_error(in_terminal_set(text, {program_name()}));
  _exit(end_of_run(exit_write_error, true));
}

}  // namespace

terminal_charset locale_charset() {
  bool named = false;
  std::string codeset = locale_codeset(named);
  // A set named but unknown here is said once, and UTF-8 is used.
  static bool told = false;
  if (named && !told && !terminal_charset::known(codeset)) {
    told = true;
    // In UTF-8, the set that is used.
    std::string line = program_name();
    line += ": ";
    terminal_charset::utf8().encode(
        tr("the locale's character set is not known here, UTF-8 is written:"), line);
    line += ' ';
    line += quoted(codeset);
    line += '\n';
    write_standard_error(line);
  }
  return terminal_charset::for_codeset(codeset);
}

console_host& system_terminal() {
  terminal& t = the_terminal();
  t.open();
  return t;
}

void close_terminal() noexcept {
  the_terminal().close();
}

void wait_for_pager() noexcept {
  the_terminal().settle();
}

void show_aside(std::string_view bytes) noexcept {
  if (int fd = the_terminal().screen(); fd >= 0) write_whole(fd, bytes);
}

void write_standard_error(std::string_view bytes) noexcept {
  write_whole(STDERR_FILENO, bytes);  // nowhere left to say it: the status still tells
}

namespace {

// Whether the standard output is a terminal, asked once (-1: not yet): the exit asks it again
// from a signal handler, where nothing may be set up for the first time.
volatile std::sig_atomic_t output_is_terminal = -1;

void write_whole_output(std::string_view bytes) noexcept {
  write_outcome written = write_whole(STDOUT_FILENO, bytes);
  if (written.end == write_end::reader_gone) end_without_output();
  if (written.end == write_end::failed) end_on_write_error(written.error);
}

}  // namespace

// The console ends its lines with CR LF, as a terminal needs them; a pipe or a file of this
// system gets its own line end, LF. A CR LF is never split between two calls (the console keeps
// a CR that fills its output batch for the next one).
void write_standard_output(std::string_view bytes) noexcept {
  if (output_is_terminal < 0) output_is_terminal = isatty(STDOUT_FILENO) == 1 ? 1 : 0;
  if (output_is_terminal != 0) {
    write_whole_output(bytes);
    return;
  }
  std::array<char, 4096> lines;
  std::size_t size = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    lines[size++] = bytes[i];
    if (size == lines.size()) {
      write_whole_output({lines.data(), size});
      size = 0;
    }
  }
  write_whole_output({lines.data(), size});
}

}  // namespace console_io::detail
