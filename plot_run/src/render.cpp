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

#include "console_io/encoding.hpp"
#include "console_io/file_writer.hpp"
#include "console_io/messages.hpp"
#include "plot_run/csv.hpp"

extern char** environ;

namespace plot {

namespace {

// A file descriptor closed when it goes out of scope.
class descriptor {
 public:
  descriptor() = default;
  explicit descriptor(int fd) noexcept : fd_(fd) {}
  descriptor(const descriptor&) = delete;
  descriptor& operator=(const descriptor&) = delete;
  ~descriptor() { reset(); }
  int get() const noexcept { return fd_; }
  void take(int fd) noexcept {
    reset();
    fd_ = fd;
  }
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

gnuplot_result run_gnuplot(std::string_view script) {
  gnuplot_result result;
  pipe_pair in, out, err;
  if (!make_pipe(in) || !make_pipe(out) || !make_pipe(err)) {
    result.status = status_plot_failed;
    result.message = std::string("cannot make a pipe to gnuplot: ") + std::strerror(errno);
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in.read_end.get(), STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out.write_end.get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err.write_end.get(), STDERR_FILENO);
  // The script on standard input and no argument: nothing of ours is on gnuplot's command line.
  char name[] = "gnuplot";
  char* argv[] = {name, nullptr};
  pid_t pid = 0;
  int spawned = ::posix_spawnp(&pid, name, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    result.status = status_plot_failed;
    result.message =
        spawned == ENOENT
            ? "gnuplot is not installed (no gnuplot on PATH); install it, on Debian with "
              "'apt-get install gnuplot-nox'"
            : std::string("cannot start gnuplot: ") + std::strerror(spawned);
    return result;
  }
  in.read_end.reset();
  out.write_end.reset();
  err.write_end.reset();

  std::string messages;
  {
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
      if (::poll(fds.data(), count, -1) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if (in_slot >= 0 && fds[in_slot].revents != 0) {
        ssize_t n = ::write(in.write_end.get(), script.data() + written, script.size() - written);
        if (n > 0) written += static_cast<std::size_t>(n);
        if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == script.size()) {
          in.write_end.reset();  // the end of the script, or a gnuplot that stopped reading
          input_open = false;
        }
      }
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
  int wait_status = 0;
  while (::waitpid(pid, &wait_status, 0) < 0) {
    if (errno != EINTR) {
      wait_status = -1;
      break;
    }
  }
  bool exited_well = wait_status >= 0 && WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0;
  if (!exited_well || result.output.empty()) {
    result.status = status_plot_failed;
    if (wait_status >= 0 && WIFSIGNALED(wait_status)) {
      result.message = "gnuplot was killed by signal " + std::to_string(WTERMSIG(wait_status));
    } else if (!exited_well) {
      result.message = "gnuplot failed";
      if (wait_status >= 0 && WIFEXITED(wait_status)) {
        result.message += " with exit status " + std::to_string(WEXITSTATUS(wait_status));
      }
    } else {
      result.message = "gnuplot wrote no picture";
    }
    if (!messages.empty()) result.message += ": " + tail_of(messages);
    result.output.clear();
  }
  return result;
}

int write_file(const std::string& path, std::string_view bytes, std::string& message) {
  const bool standard_output = path == "-";
  int fd = standard_output ? STDOUT_FILENO
                           : ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  const std::string shown = standard_output ? "the standard output" : console_io::quoted(path);
  if (fd < 0) {
    message = "cannot write " + shown + ": " + std::strerror(errno);
    return status_write_failed;
  }
  // The console's writer: it waits where the descriptor would block, and a standard output
  // whose reader has gone (`--csv - | head`) ends the program quietly, as its own lines do.
  const console_io::write_outcome written = console_io::write_whole(fd, bytes);
  if (standard_output && written.end == console_io::write_end::reader_gone) {
    message.clear();
    return console_io::exit_output_gone;
  }
  int error = written.end == console_io::write_end::done ? 0 : written.error;
  // The closing can report what the writes could not (a full disk on a network file system).
  if (!standard_output && ::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    message = "cannot write " + shown + ": " + std::strerror(error);
    return status_write_failed;
  }
  return status_ok;
}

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

int write_run_outputs(std::string_view transcript_bytes, const read_options& how,
                      const output_targets& targets) {
  std::optional<picture_kind> kind;
  if (!targets.plot.empty()) {
    kind = picture_kind_for(targets.plot);
    if (!kind) {
      tell(targets, "the picture " + targets.plot +
                        " needs the extension .svg, .png or .pdf (or '-' for text)");
      return status_usage;
    }
  }
  read_result read = read_transcript(transcript_bytes, how);
  if (!read.data) {
    tell(targets, targets.transcript_name + ": " + read.error);
    return status_not_a_transcript;
  }
  const transcript& t = *read.data;
  if (targets.announce) tell(targets, targets.transcript_name + ": a transcript of " + describe(t));

  int status = status_ok;
  auto failed = [&status](int s) {
    if (status == status_ok) status = s;
  };
  if (!targets.csv.empty()) {
    std::string message;
    if (int s = write_file(targets.csv, csv_text(t), message); s != status_ok) {
      if (!message.empty()) tell(targets, "the CSV: " + message);
      failed(s);
    }
  }
  if (kind) {
    picture_options options;
    options.kind = *kind;
    options.text_columns = targets.text_columns > 0 ? targets.text_columns : terminal_columns();
    gnuplot_result drawn = run_gnuplot(gnuplot_script(t, options));
    if (drawn.status != status_ok) {
      tell(targets, "cannot draw the picture: " + drawn.message);
      failed(drawn.status);
    } else {
      std::string picture = std::move(drawn.output);
      if (*kind == picture_kind::text) {
        // The text terminal begins its page with a form feed, which a terminal has no use for.
        std::erase(picture, '\f');
        if (picture.empty() || picture.back() != '\n') picture += '\n';
        picture = recoded(picture, targets.text_charset);
      }
      std::string message;
      if (int s = write_file(targets.plot, picture, message); s != status_ok) {
        if (!message.empty()) tell(targets, "the picture: " + message);
        failed(s);
      }
    }
  }
  return status;
}

}  // namespace plot
