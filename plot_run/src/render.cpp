/*
 * Sends a CSV and a picture to their targets, the picture drawn by a gnuplot child process that
 * gets its script on standard input. write_outputs settles the picture kind, writes the CSV, then
 * passes the script through run_gnuplot and the collected bytes on to write_file. run_gnuplot
 * serves three pipes in one poll loop, so neither process can block the other, and watches a
 * deadline and a stop signal as it goes. The signal handler and that loop share one variable,
 * stop_signal, while small guard objects give back descriptors and signal dispositions on each way
 * out.
 */
#include "plot_run/render.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "console_io/encoding.hpp"
#include "console_io/file_writer.hpp"
#include "console_io/messages.hpp"
#include "plot_run/files.hpp"

using console_io::N_;

extern char** environ;

namespace plot {

namespace {

// A file descriptor closed when it goes out of scope.
class descriptor {
 public:
  descriptor() = default;
  explicit descriptor(int fd) noexcept : fd_(fd) {}
  // Not copyable: two owners would close the same number, the second perhaps after it had been
  // given to another file.
  descriptor(const descriptor&) = delete;
  descriptor& operator=(const descriptor&) = delete;
  ~descriptor() { reset(); }
  int get() const noexcept { return fd_; }
  void take(int fd) noexcept {
    reset();
    fd_ = fd;
  }
  // May be called again: -1 marks the descriptor as closed, so the destructor does nothing after
  // an early reset.
  void reset() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

struct pipe_pair {
  descriptor read_end;
  descriptor write_end;
};

// Both ends are closed on exec, so the child keeps just the copies that dup2 makes, which do not
// carry the flag. Otherwise gnuplot would hold the write end of its own input and never see the
// script end.
bool make_pipe(pipe_pair& p) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  p.read_end.take(fds[0]);
  p.write_end.take(fds[1]);
  return true;
}

// The last lines of gnuplot's messages, enough to tell what went wrong.
std::string tail_of(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  // Counted in bytes: 700 bytes of messages become "..." and the last 600.
  constexpr std::size_t keep = 600;
  if (text.size() > keep) text = "..." + text.substr(text.size() - keep);
  return text;
}

// SIGPIPE ignored while gnuplot's input is written, so that a gnuplot that stops reading gives
// EPIPE rather than ending this process; the disposition found is given back afterwards.
class sigpipe_ignored {
 public:
  sigpipe_ignored() noexcept {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &saved_);
  }
  ~sigpipe_ignored() { ::sigaction(SIGPIPE, &saved_, nullptr); }
  sigpipe_ignored(const sigpipe_ignored&) = delete;
  sigpipe_ignored& operator=(const sigpipe_ignored&) = delete;

 private:
  struct sigaction saved_ {};
};

// Case, hyphens and underscores do not count, so "utf-8" and "UTF_8" both compare as "UTF8". An
// empty name is taken as UTF-8 too.
bool is_utf8_name(const std::string& name) {
  std::string upper;
  for (char c : name) {
    if (c != '-' && c != '_') upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  }
  return name.empty() || upper == "UTF8";
}

// UTF-8 text (what gnuplot's text terminal writes for our labels) in another terminal set.
std::string recoded(std::string_view utf8, const std::string& charset_name) {
  if (is_utf8_name(charset_name)) return std::string(utf8);
  const console_io::terminal_charset target =
      console_io::terminal_charset::for_codeset(charset_name);
  console_io::terminal_charset from = console_io::terminal_charset::utf8();
  console_io::input_decoder decoder(from);
  std::string cp866;
  // The text passes through one byte per character on its way to the target set. A plain ASCII
  // byte goes straight across and drops any unfinished sequence; other bytes are fed singly until
  // the decoder yields a character.
  for (char c : utf8) {
    auto byte = static_cast<std::uint8_t>(c);
    if (byte < 0x80) {
      decoder.reset();
      cp866 += c;
    } else if (std::optional<std::uint8_t> ch = decoder.feed(byte)) {
      cp866 += static_cast<char>(*ch);
    }
  }
  std::string out;
  target.encode(cp866, out);
  return out;
}

void tell(const output_targets& targets, const std::string& text) {
  std::string line = targets.name + ": " + text + "\n";
  // Standard error may be closed; nothing better can be done about that.
  ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
  (void)ignored;
}

}  // namespace

namespace {

// The handler does nothing but store the signal's number here, which a handler may do at any
// moment; run_gnuplot looks at it between its waits.
volatile sig_atomic_t stop_signal = 0;
void on_stop(int signal_number) {
  stop_signal = signal_number;
}

// SIGINT and SIGTERM caught while gnuplot draws, so that its whole process group is ended
// before this process goes; the dispositions found are given back afterwards.
class stop_signals_caught {
 public:
  stop_signals_caught() noexcept {
    // Cleared before the handlers are installed, so that a stop from an earlier drawing is not
    // taken for a new one.
    stop_signal = 0;
    struct sigaction catch_it {};
    catch_it.sa_handler = on_stop;
    sigemptyset(&catch_it.sa_mask);
    ::sigaction(SIGINT, &catch_it, &saved_int_);
    ::sigaction(SIGTERM, &catch_it, &saved_term_);
  }
  ~stop_signals_caught() {
    ::sigaction(SIGINT, &saved_int_, nullptr);
    ::sigaction(SIGTERM, &saved_term_, nullptr);
  }
  stop_signals_caught(const stop_signals_caught&) = delete;
  stop_signals_caught& operator=(const stop_signals_caught&) = delete;

 private:
  struct sigaction saved_int_ {};
  struct sigaction saved_term_ {};
};

// A clock that setting the time of day does not move, so a deadline reckoned from it holds.
long long now_ms() noexcept {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

// Returns gnuplot's output, or a status and message with the output emptied. The steps are: spawn,
// exchange data until the pipes close, wait for the exit, kill the group, reap the child, then
// judge the outcome.
gnuplot_result run_gnuplot(std::string_view script, int time_limit_seconds) {
  gnuplot_result result;
  pipe_pair in, out, err;
  if (!make_pipe(in) || !make_pipe(out) || !make_pipe(err)) {
    result.status = status_plot_failed;
    result.message = console_io::message(N_("cannot make a pipe to gnuplot:"), errno);
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in.read_end.get(), STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out.write_end.get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err.write_end.get(), STDERR_FILENO);
  // A process group of its own, so that gnuplot and whatever it starts can be ended together:
  // at the time limit, or when this process is asked to stop.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Group 0 means a new group numbered as the child's own pid, which is what lets kill(-pid) below
  // reach it. A Ctrl-C at the terminal then no longer reaches gnuplot directly, so this process
  // has to pass the stop on.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  // Made before the spawn, so that a signal arriving just after it is still noted and gnuplot is
  // not left running.
  stop_signals_caught stop_caught;
  // The script on standard input and no argument: nothing of ours is on gnuplot's command line.
  char name[] = "gnuplot";
  char* argv[] = {name, nullptr};
  pid_t pid = 0;
  int spawned = ::posix_spawnp(&pid, name, &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // posix_spawnp returns the error number itself and does not report through errno.
  if (spawned != 0) {
    result.status = status_plot_failed;
    result.message = spawned == ENOENT ? console_io::message(no_gnuplot)
                                       : console_io::message(N_("cannot start gnuplot:"), spawned);
    return result;
  }
  // The child's ends must go from this process: while a write end stayed open here, reading
  // gnuplot's output would never come to its end.
  in.read_end.reset();
  out.write_end.reset();
  err.write_end.reset();

  std::string messages;
  const long long deadline = now_ms() + static_cast<long long>(time_limit_seconds) * 1000;
  bool out_of_time = false;
  int exited_status = -1;  // gnuplot's wait status once it has ended
  {
    // Made after the spawn, since an ignored signal stays ignored across exec and gnuplot would
    // inherit it.
    sigpipe_ignored no_sigpipe;
    std::size_t written = 0;
    bool input_open = true;
    bool out_open = true;
    bool err_open = true;
    if (script.empty()) {
      in.write_end.reset();
      input_open = false;
    } else {
      ::fcntl(in.write_end.get(), F_SETFL, O_NONBLOCK);
    }
    std::array<char, 65536> buffer{};
    while (input_open || out_open || err_open) {
      std::array<pollfd, 3> fds{};
      // Open descriptors are packed from the front and a slot of -1 marks a closed one: with the
      // input done, output has slot 0 and messages slot 1.
      nfds_t count = 0;
      int in_slot = -1, out_slot = -1, err_slot = -1;
      if (input_open) {
        in_slot = static_cast<int>(count);
        fds[count++] = pollfd{in.write_end.get(), POLLOUT, 0};
      }
      if (out_open) {
        out_slot = static_cast<int>(count);
        fds[count++] = pollfd{out.read_end.get(), POLLIN, 0};
      }
      if (err_open) {
        err_slot = static_cast<int>(count);
        fds[count++] = pollfd{err.read_end.get(), POLLIN, 0};
      }
      if (stop_signal != 0) break;
      long long left = deadline - now_ms();
      if (left <= 0) {
        out_of_time = true;
        break;
      }
      // Once gnuplot has ended, a child of its that holds the pipes is not waited for.
      if (exited_status < 0) {
        int st = 0;
        if (::waitpid(pid, &st, WNOHANG) == pid) exited_status = st;
      }
      // At most 200 ms at a time, so that the exit of gnuplot is noticed even when nothing moves
      // on the pipes. After the exit the wait is 0: what is already in the pipes is read, and the
      // first round with nothing ready ends the loop.
      int wait_ms = exited_status >= 0 ? 0 : static_cast<int>(std::min<long long>(left, 200));
      int ready = ::poll(fds.data(), count, wait_ms);
      if (ready < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if (ready == 0) {
        if (exited_status >= 0) break;
        continue;
      }
      if (in_slot >= 0 && fds[in_slot].revents != 0) {
        // The pipe does not block, so a long script goes in pieces: if 60 of 100 bytes are taken,
        // the next round goes on at byte 60. A blocking write could stall for good against a
        // gnuplot that is itself waiting for its output to be read.
        ssize_t n = ::write(in.write_end.get(), script.data() + written, script.size() - written);
        if (n > 0) written += static_cast<std::size_t>(n);
        if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == script.size()) {
          in.write_end.reset();  // the end of the script, or a gnuplot that stopped reading
          input_open = false;
        }
      }
      // One read per round, and just after poll reported something, so it does not block. A
      // hang-up also sets revents; the read then returns 0 and the descriptor is closed.
      auto drain = [&](int slot, descriptor& fd, bool& open, std::string& into) {
        if (slot < 0 || fds[slot].revents == 0) return;
        ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
        if (n > 0) {
          into.append(buffer.data(), static_cast<std::size_t>(n));
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
          fd.reset();
          open = false;
        }
      };
      drain(out_slot, out.read_end, out_open, result.output);
      drain(err_slot, err.read_end, err_open, messages);
    }
  }
  // gnuplot has closed its output: it is ending, within what is left of its time.
  while (exited_status < 0 && stop_signal == 0 && !out_of_time) {
    // Asked without blocking, with 10 ms pauses, so that the deadline and a stop signal still
    // count here.
    int st = 0;
    pid_t got = ::waitpid(pid, &st, WNOHANG);
    if (got == pid) {
      exited_status = st;
    } else if (got < 0 && errno != EINTR) {
      break;
    } else if (now_ms() >= deadline) {
      out_of_time = true;
    } else {
      ::poll(nullptr, 0, 10);
    }
  }
  // Whatever of gnuplot's group is still there ends now.
  ::kill(-pid, SIGKILL);
  // Still negative if gnuplot was not reaped above; having been killed, it can now be waited for
  // without a limit. A result of -1 means that its status could not be learned.
  int wait_status = exited_status;
  if (wait_status < 0) {
    while (::waitpid(pid, &wait_status, 0) < 0) {
      if (errno != EINTR) {
        wait_status = -1;
        break;
      }
    }
  }
  // The stop and the time limit are judged before the wait status, which after our own SIGKILL
  // would read as "killed by signal 9".
  if (stop_signal != 0) {
    result.status = status_stopped;
    result.stop_signal = stop_signal;
    result.message = console_io::message(N_("stopped while gnuplot was drawing"));
    result.output.clear();
    return result;
  }
  if (out_of_time) {
    result.status = status_plot_failed;
    result.message = console_io::message(
        N_("gnuplot did not finish within {} seconds (the time limit; see --time-limit)"),
        {std::to_string(time_limit_seconds)});
    result.output.clear();
    return result;
  }
  bool exited_well = wait_status >= 0 && WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0;
  // A good exit without any output is a failure too: there is no picture to write.
  if (!exited_well || result.output.empty()) {
    result.status = status_plot_failed;
    if (wait_status >= 0 && WIFSIGNALED(wait_status)) {
      result.message = console_io::message(N_("gnuplot was killed by signal {}"),
                                           {std::to_string(WTERMSIG(wait_status))});
    } else if (!exited_well) {
      result.message = wait_status >= 0 && WIFEXITED(wait_status)
                           ? console_io::message(N_("gnuplot failed with exit status {}"),
                                                 {std::to_string(WEXITSTATUS(wait_status))})
                           : console_io::message(N_("gnuplot failed"));
    } else {
      result.message = console_io::message(N_("gnuplot wrote no picture"));
    }
    if (!messages.empty()) result.message += ": " + tail_of(messages);
    result.output.clear();
  }
  return result;
}

// An empty message with a status other than status_ok means that the reader of the output has
// gone; the callers then print nothing.
int write_file(const std::string& path, std::string_view bytes, std::string& message) {
  output_file file;
  if (!file.open(path, message)) return status_write_failed;
  file.write(bytes);
  if (file.commit(message)) return status_ok;
  if (file.reader_gone()) {
    message.clear();
    return console_io::exit_output_gone;
  }
  return status_write_failed;
}

// The whole variable must be a number from 1 to 86400, the seconds of a day: "90" gives 90, while
// "90s", "0" and an empty value give 60.
int default_time_limit() noexcept {
  if (const char* limit = std::getenv("PLOT_RUN_TIME_LIMIT")) {
    char* end = nullptr;
    long n = std::strtol(limit, &end, 10);
    if (end != limit && *end == '\0' && n > 0 && n <= 86400) return static_cast<int>(n);
  }
  return 60;
}

// The window's own width comes first, then COLUMNS, then 80. A terminal that reports 0 columns
// does not know its width and is passed over.
int terminal_columns() noexcept {
  winsize size{};
  if (::isatty(STDOUT_FILENO) && ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 &&
      size.ws_col != 0) {
    return size.ws_col;
  }
  if (const char* columns = std::getenv("COLUMNS")) {
    char* end = nullptr;
    long n = std::strtol(columns, &end, 10);
    if (end != columns && *end == '\0' && n > 0 && n < 10000) return static_cast<int>(n);
  }
  return 80;
}

// The extension is checked before anything is written, so a bad picture name leaves no CSV behind.
// A CSV that fails does not keep the picture from being drawn.
int write_outputs(const record& r, std::string_view csv, const output_targets& targets) {
  std::optional<picture_kind> kind;
  if (!targets.plot.empty()) {
    kind = picture_kind_for(targets.plot);
    if (!kind) {
      tell(targets, console_io::message(
                        N_("the picture {} needs the extension .svg, .png or .pdf (or - for text)"),
                        {console_io::quoted(targets.plot)}));
      return status_usage;
    }
  }
  int status = status_ok;
  // Keeps the first failure: a later one is told to the user but does not change the exit status.
  auto failed = [&status](int s) {
    if (status == status_ok) status = s;
  };
  if (!targets.csv.empty()) {
    std::string message;
    if (int s = write_file(targets.csv, csv, message); s != status_ok) {
      if (!message.empty()) tell(targets, console_io::message(N_("the CSV: {}"), {message}));
      failed(s);
    }
  }
  if (kind) {
    picture_options options;
    options.kind = *kind;
    options.text_columns = targets.text_columns > 0 ? targets.text_columns : terminal_columns();
    gnuplot_result drawn = run_gnuplot(gnuplot_script(r, options), targets.time_limit_seconds);
    if (drawn.status == status_stopped) {
      // Asked to stop: the process ends by the same signal, as it would have without gnuplot.
      ::signal(drawn.stop_signal, SIG_DFL);
      ::raise(drawn.stop_signal);
    }
    if (drawn.status != status_ok) {
      tell(targets, console_io::message(N_("cannot draw the picture: {}"), {drawn.message}));
      failed(drawn.status);
    } else {
      std::string picture = std::move(drawn.output);
      if (*kind == picture_kind::text) {
        // The text terminal begins its page with a form feed, which a terminal has no use for.
        std::erase(picture, '\f');
        // The picture ends with a line end, so that what follows on a terminal starts on a line of
        // its own.
        if (picture.empty() || picture.back() != '\n') picture += '\n';
        picture = recoded(picture, targets.text_charset);
      }
      std::string message;
      if (int s = write_file(targets.plot, picture, message); s != status_ok) {
        if (!message.empty()) tell(targets, console_io::message(N_("the picture: {}"), {message}));
        failed(s);
      }
    }
  }
  return status;
}

}  // namespace plot
