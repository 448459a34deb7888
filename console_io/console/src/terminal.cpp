// The system terminal under the console: raw keyboard input on a terminal, plain bytes from a
// pipe or a file, output on the standard output, and the signals that stand for the interrupt
// key and for the ways a program can be stopped from outside.
//
// The terminal is borrowed: its settings are saved once when the console opens and given back,
// exactly as found, on every way out (the exit sequence, a terminating signal, a closed standard
// output) and while the program is stopped by job control.
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <string>

#include "console_detail.hpp"
#include "console_io/run_error.hpp"

namespace console_io::detail {

namespace {

// The break notice: set by the interrupt key at any moment, acted on at the console's next key
// read or after its next output.
volatile std::sig_atomic_t break_pending = 0;

// The signals start-up takes over; each is given back as it was found.
enum signal_slot { s_int, s_term, s_hup, s_quit, s_tstp, s_cont, s_pipe, s_fpe, slot_count };
constexpr std::array<int, slot_count> signal_numbers = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,
                                                        SIGTSTP, SIGCONT, SIGPIPE, SIGFPE};

class terminal final : public console_host {
 public:
  void open();
  void close() noexcept;
  void enter_raw_if_foreground() noexcept;
  void leave_raw() noexcept;
  bool pipe_was_ignored() const noexcept { return pipe_ignored_; }

  read_status read(std::uint8_t* into, std::size_t room, std::size_t& got, int wait_ms) override;
  void write(std::string_view bytes) override { write_standard_output(bytes); }
  bool take_break() noexcept override;
  void discard_keys() noexcept override;
  const terminal_charset& charset() const noexcept override { return charset_; }

 private:
  void take_signal(signal_slot slot, void (*handler)(int));

  terminal_charset charset_ = terminal_charset::utf8();
  bool open_ = false;
  bool is_tty_ = false;
  volatile std::sig_atomic_t raw_ = 0;
  termios original_{};
  termios raw_settings_{};
  std::array<struct sigaction, slot_count> previous_{};
  std::array<bool, slot_count> taken_{};
  bool pipe_ignored_ = false;
};

terminal& the_terminal() {
  static terminal t;
  return t;
}

// The codeset of the user's locale, without leaving the process in that locale.
std::string locale_codeset() {
  std::string previous = std::setlocale(LC_CTYPE, nullptr);
  std::string codeset;
  if (std::setlocale(LC_CTYPE, "") != nullptr) codeset = nl_langinfo(CODESET);
  std::setlocale(LC_CTYPE, previous.c_str());
  return codeset;
}

// Keys one at a time, unechoed and untranslated: the console echoes and edits them itself.
// Output processing stays, so a stray "\n" from elsewhere still returns the carriage. The
// interrupt key still raises SIGINT, but Ctrl-\ and Ctrl-Z arrive as keys (ignored), and with
// IXON off Ctrl-S is an editing key instead of stopping the output.
termios raw_from(const termios& original) {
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

void on_interrupt(int) {
  break_pending = 1;
}

// SIGTERM, SIGHUP, SIGQUIT: give the terminal back, then die of the signal as without us.
void on_terminating(int sig) {
  close_terminal();
  ::signal(sig, SIG_DFL);
  ::raise(sig);  // delivered as the handler returns
}

// A stop from outside (Ctrl-Z is only a key here): the shell gets the terminal as it was, and
// the raw settings come back when the program goes on in the foreground.
void on_stop(int) {
  int saved_errno = errno;
  the_terminal().leave_raw();
  ::signal(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  ::raise(SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);  // the process stops here until SIGCONT
  struct sigaction again {};
  again.sa_handler = on_stop;
  sigemptyset(&again.sa_mask);
  sigaction(SIGTSTP, &again, nullptr);
  the_terminal().enter_raw_if_foreground();
  errno = saved_errno;
}

// Also after SIGSTOP, which cannot be caught: the shell has reset the terminal meanwhile.
void on_continue(int) {
  int saved_errno = errno;
  the_terminal().enter_raw_if_foreground();
  errno = saved_errno;
}

// A division fault of the processor is run-time error 200 at the faulting instruction, through
// the installed handler like every other failure.
void on_division_fault(int, siginfo_t* info, void*) {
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
  }
  sigaction(sig, &next, nullptr);
  taken_[slot] = true;
}

void terminal::open() {
  if (open_) return;
  open_ = true;
  charset_ = terminal_charset::for_codeset(locale_codeset());
  is_tty_ = isatty(STDIN_FILENO) == 1 && tcgetattr(STDIN_FILENO, &original_) == 0;
  if (is_tty_) {
    raw_settings_ = raw_from(original_);
    // TCSADRAIN, not TCSAFLUSH: keys typed or pasted before start-up are kept.
    if (tcsetattr(STDIN_FILENO, TCSADRAIN, &raw_settings_) == 0) raw_ = 1;
  }
  take_signal(s_int, on_interrupt);
  take_signal(s_term, on_terminating);
  take_signal(s_hup, on_terminating);
  take_signal(s_quit, on_terminating);
  if (is_tty_) {
    take_signal(s_tstp, on_stop);
    take_signal(s_cont, on_continue);
  }
  take_signal(s_pipe, SIG_IGN);  // a closed output shows as EPIPE, so the terminal is restored
  take_signal(s_fpe, nullptr);
  std::atexit(at_exit_backstop);
}

void terminal::leave_raw() noexcept {
  if (raw_ == 0) return;
  raw_ = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &original_);
}

void terminal::enter_raw_if_foreground() noexcept {
  if (!is_tty_ || !open_ || raw_ != 0) return;
  if (tcgetpgrp(STDIN_FILENO) != getpgrp()) return;  // in the background it would stop us again
  if (tcsetattr(STDIN_FILENO, TCSADRAIN, &raw_settings_) == 0) raw_ = 1;
}

void terminal::close() noexcept {
  if (!open_) return;
  leave_raw();
  open_ = false;
  for (std::size_t i = 0; i < slot_count; ++i) {
    if (taken_[i]) sigaction(signal_numbers[i], &previous_[i], nullptr);
    taken_[i] = false;
  }
}

console_host::read_status terminal::read(std::uint8_t* into, std::size_t room, std::size_t& got,
                                         int wait_ms) {
  // SIGINT is let in only while ppoll waits, so a notice set just before the wait wakes it
  // instead of being missed until the next key.
  sigset_t interrupt, previous;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  sigprocmask(SIG_BLOCK, &interrupt, &previous);
  read_status result = read_status::end;
  for (;;) {
    if (break_pending != 0) {
      result = read_status::interrupted;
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
  if (!ignored) {
    ::signal(SIGPIPE, SIG_DFL);
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    sigprocmask(SIG_UNBLOCK, &pipe, nullptr);
    ::raise(SIGPIPE);
  }
  _exit(128 + SIGPIPE);  // SIGPIPE was ignored by whoever started us
}

}  // namespace

console_host& system_terminal() {
  terminal& t = the_terminal();
  t.open();
  return t;
}

void close_terminal() noexcept {
  the_terminal().close();
}

void write_standard_output(std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd p{STDOUT_FILENO, POLLOUT, 0};
      poll(&p, 1, -1);
      continue;
    }
    if (n < 0 && errno == EPIPE) end_without_output();
    return;  // showing output cannot fail: what cannot be shown is dropped
  }
}

}  // namespace console_io::detail
