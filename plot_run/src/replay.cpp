/*
 * Runs a suite program again with the lines typed in an earlier run and builds a record from the
 * CSV it writes. replay encodes those lines as the child's input, and run_program feeds them in
 * while collecting output and messages. The printed screen is then compared with the earlier run,
 * and that comparison decides how many lines count and how the run ended. The CSV is cut to match
 * those lines before read_csv turns it into the series of the result.
 */
#include "plot_run/replay.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "console_io/encoding.hpp"
#include "console_io/messages.hpp"
#include "plot_run/files.hpp"

using console_io::N_;

extern char** environ;

namespace plot {
namespace {

struct finished {
  // Stays -1 when the program was not started, was ended by a signal or could not be waited for.
  int status = -1;  // the exit status, or -1 when it did not exit
  std::string output;
  std::string error;
  std::string failure;  // why it could not be run
};

// Runs the program with `input` on its standard input, its output and messages collected.
finished run_program(const std::string& path, const std::vector<std::string>& args,
                     std::string_view input) {
  finished f;
  int in[2], out[2], err[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
    f.failure = console_io::message(N_("cannot make a pipe:"), errno);
    return f;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  std::vector<std::string> words = {path};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of words, so words must be complete before this loop and
  // unchanged until the spawn.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  // Its output in UTF-8, whatever the locale here: the set it is read back in.
  std::vector<std::string> env_words;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string_view entry(*e);
    // The old settings are left out rather than followed by a second entry of the same name, as
    // which of two a program finds is not certain.
    if (entry.starts_with("LC_ALL=") || entry.starts_with("LANG=") ||
        entry.starts_with("LC_CTYPE=")) {
      continue;
    }
    env_words.emplace_back(entry);
  }
  env_words.emplace_back("LC_ALL=C.UTF-8");
  std::vector<char*> envp;
  for (std::string& w : env_words) envp.push_back(w.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  int spawned = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  if (spawned != 0) {
    ::close(in[1]);
    ::close(out[0]);
    ::close(err[0]);
    f.failure = console_io::message(N_("cannot start {}:"), spawned, {console_io::quoted(path)});
    return f;
  }
  // SIGPIPE is ignored only once the child has been started, so the child does not inherit that. A
  // child that stops reading then shows up as a failed write.
  struct sigaction ignore {
  }, saved{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, &saved);
  ::fcntl(in[1], F_SETFL, O_NONBLOCK);
  int fds[3] = {in[1], out[0], err[0]};
  std::string* into[3] = {nullptr, &f.output, &f.error};
  std::size_t written = 0;
  if (input.empty()) {
    ::close(fds[0]);
    fds[0] = -1;
  }
  std::array<char, 65536> buffer{};
  // poll passes over a negative descriptor and leaves its revents at 0, so closed pipes keep their
  // places in the array. The loop ends when all three are -1; there is no time limit.
  while (fds[0] >= 0 || fds[1] >= 0 || fds[2] >= 0) {
    std::array<pollfd, 3> p{};
    for (int k = 0; k < 3; ++k) {
      p[static_cast<std::size_t>(k)] =
          pollfd{fds[k], static_cast<short>(k == 0 ? POLLOUT : POLLIN), 0};
    }
    if (::poll(p.data(), 3, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0] >= 0 && p[0].revents != 0) {
      ssize_t n = ::write(fds[0], input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      // A full pipe (EAGAIN) or a signal (EINTR) just means another round. Closing the pipe is how
      // the child learns that its input has ended.
      if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == input.size()) {
        ::close(fds[0]);
        fds[0] = -1;
      }
    }
    for (int k = 1; k < 3; ++k) {
      if (fds[k] < 0 || p[static_cast<std::size_t>(k)].revents == 0) continue;
      ssize_t n = ::read(fds[k], buffer.data(), buffer.size());
      if (n > 0) {
        into[k]->append(buffer.data(), static_cast<std::size_t>(n));
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        ::close(fds[k]);
        fds[k] = -1;
      }
    }
  }
  ::sigaction(SIGPIPE, &saved, nullptr);
  int wait_status = 0;
  while (::waitpid(pid, &wait_status, 0) < 0) {
    if (errno != EINTR) return f;
  }
  if (WIFEXITED(wait_status)) f.status = WEXITSTATUS(wait_status);
  return f;
}

}  // namespace

// A status other than 0 set here comes with an error text: 3 when the run cannot be made again, 4
// when there is no temporary file, 1 when the comparison reports an error.
replayed replay(const run_text& run) {
  replayed result;
  const std::string name(program_name(run.source));
  const std::string path = find_suite_program(name);
  if (path.empty()) {
    result.status = 3;
    result.error = console_io::message(
        N_("cannot make the run again: {} is neither beside plot_run nor on PATH"), {name});
    return result;
  }
  // The CSV goes to a file of its own in the temporary folder.
  const char* tmp = std::getenv("TMPDIR");
  // mkostemp replaces the six X's in this string itself, so csv_path afterwards holds the name of
  // the file it made. An unset or empty TMPDIR gives /tmp.
  std::string csv_path =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/plot_run.XXXXXX";
  int fd = ::mkostemp(csv_path.data(), O_CLOEXEC);
  if (fd < 0) {
    result.status = 4;
    result.error = console_io::message(N_("cannot make a temporary file:"), errno);
    return result;
  }
  ::close(fd);
  std::string input;
  const console_io::terminal_charset utf8 = console_io::terminal_charset::utf8();
  for (const std::string& line : run.typed) {
    utf8.encode(line, input);
    input += '\n';
  }
  finished f = run_program(path, {"--csv", csv_path}, input);
  std::string csv;
  {
    // Read before the file is removed. A file that cannot be opened leaves csv empty, which is
    // treated below as a failed run.
    int in = ::open(csv_path.c_str(), O_RDONLY | O_CLOEXEC);
    std::array<char, 65536> buffer{};
    ssize_t n = 0;
    while (in >= 0 && (n = ::read(in, buffer.data(), buffer.size())) > 0) {
      csv.append(buffer.data(), static_cast<std::size_t>(n));
    }
    if (in >= 0) ::close(in);
    ::unlink(csv_path.c_str());
  }
  // An exit status above 0 is no failure here: it goes to compare, since the earlier run may
  // itself have ended with an error.
  if (!f.failure.empty() || f.status < 0 || csv.empty()) {
    result.status = 3;
    result.error = console_io::message(
        N_("cannot make the run again: {}"),
        {!f.failure.empty() ? f.failure
                            : console_io::message(N_("{} failed: {}"), {name, f.error})});
    return result;
  }
  std::optional<std::string> text = decode_to_cp866(f.output, "UTF-8");
  std::vector<std::string> printed = screen_lines(text ? *text : std::string());
  comparison c = compare(run, printed, f.status);
  if (!c.error.empty()) {
    result.status = 1;
    result.error = c.error;
    return result;
  }
  // The lines beyond those the comparison counted are dropped first, because cut_to_shown works
  // from what is left.
  printed.resize(c.lines_shown);
  result.csv = cut_to_shown(csv, printed, run.values_typed);
  const std::string& shown_csv = result.csv;
  // The source and the end are set here because read_csv adds nothing but series and their points
  // to the record.
  result.r.source = run.source;
  result.r.end = c.end;
  result.r.error_code = c.error_code;
  std::string error;
  // Reads the cut CSV, not the full one, so that result.r and result.csv hold the same points.
  if (!read_csv(shown_csv, result.r, error)) {
    result.status = 3;
    result.error =
        console_io::message(N_("cannot make the run again: the record of {}: {}"), {name, error});
  }
  return result;
}

}  // namespace plot
