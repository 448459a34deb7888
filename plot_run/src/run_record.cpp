// The record of a program's own run: each value handed over goes to the CSV at once and into the
// reduction of the picture; at the end the CSV is put in its place and plot_run draws the
// reduction. The program links none of the drawing: plot_run runs gnuplot.
#include "plot_run/run_record.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "console_io/cp866.hpp"
#include "console_io/file_writer.hpp"
#include "console_io/messages.hpp"
#include "plot_run/files.hpp"
#include "plot_run/gnuplot_script.hpp"
#include "plot_run/record.hpp"

using console_io::N_;

extern char** environ;

namespace plot {
namespace {

using namespace console_io::literals;

constexpr int status_plot_failed = 3;
constexpr int status_write_failed = 4;
constexpr int status_interrupted = 255;

// The one run of this process.
struct run_files {
  output_file csv;
  std::string csv_path;  // empty: no CSV asked for
  std::string picture;   // empty: no picture asked for
  std::string plot_run;  // the program that draws it
  // The values of the picture, written out only when kept.
  basic_reduction<console_io::recorded_value> drawn;
  bool failed = false;     // a value could not be taken (out of memory): no files then
  std::size_t values = 0;  // the values taken
};
run_files files;

volatile sig_atomic_t interrupted = 0;
void on_interrupt(int) {
  interrupted = 1;
}

void tell(const char* name, const std::string& text) noexcept {
  std::string line = std::string(name) + ": " + text + "\n";
  ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
  (void)ignored;
}

std::string_view check_picture(const char* file) noexcept {
  if (picture_kind_for(file)) return {};
  return console_io::tr(N_("the picture needs the extension .svg, .png or .pdf (or - for text):"));
}

int open_files(const console_io::program_info& program, const char* picture,
               const char* csv) noexcept {
  try {
    if (picture != nullptr) {
      files.plot_run = find_suite_program("plot_run");
      if (files.plot_run.empty()) {
        tell(program.name,
             console_io::message(N_(
                 "cannot draw the picture: plot_run is neither beside the program nor on PATH")));
        return status_plot_failed;
      }
      if (!on_path("gnuplot")) {
        tell(program.name, console_io::message(N_("cannot draw the picture: {}"),
                                               {console_io::message(no_gnuplot)}));
        return status_plot_failed;
      }
      if (std::string why = check_writable(picture); !why.empty()) {
        tell(program.name, console_io::message(N_("the picture: {}"), {why}));
        return status_write_failed;
      }
      files.picture = picture;
    }
    if (csv != nullptr) {
      std::string message;
      if (!files.csv.open(csv, message)) {
        tell(program.name, console_io::message(N_("the CSV: {}"), {message}));
        return status_write_failed;
      }
      files.csv_path = csv;
      files.csv.write(csv_header);
    }
    return 0;
  } catch (const std::exception& e) {
    tell(program.name, console_io::message(N_("cannot make the files ready: {}"), {e.what()}));
  }
  return status_write_failed;
}

void take(const console_io::recorded_value& v) noexcept {
  if (files.failed) return;
  try {
    ++files.values;
    if (files.csv.is_open()) files.csv.write(csv_row(v.series, to_point(v)));
    // The series' names are the program's literals, which live as long as it does.
    if (!files.picture.empty()) files.drawn.add(v.series, v, v.y.value.to_double());
  } catch (...) {
    files.failed = true;
  }
}

// plot_run with the reduced record on its standard input; its status (3 and 4 are its own),
// or status_interrupted after the interrupt key.
int draw(const console_io::program_info& program, const console_io::finished_run& run) {
  std::string input(csv_header);
  files.drawn.each([&input](const std::string& name, const console_io::recorded_value& v) {
    input += csv_row(name, to_point(v));
  });
  std::vector<std::string> words = {"plot_run",     "--quiet",
                                    "--tell-as",    program.name,
                                    "--program",    program.name,
                                    "--end-status", std::to_string(run.status),
                                    "--charset",    std::string(run.charset),
                                    "--record",     "-",
                                    "-o",           files.picture};
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    tell(program.name, console_io::message(N_("cannot draw the picture:"), errno));
    return status_plot_failed;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
  pid_t pid = 0;
  int spawned =
      ::posix_spawnp(&pid, files.plot_run.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[0]);
  if (spawned != 0) {
    ::close(fds[1]);
    tell(program.name, console_io::message(N_("cannot draw the picture: cannot start {}:"), spawned,
                                           {console_io::quoted(files.plot_run)}));
    return status_plot_failed;
  }
  // The interrupt key reaches plot_run too, which ends gnuplot; this waits for that, then tells.
  struct sigaction on_key {
  }, saved_int{}, ignore_pipe{}, saved_pipe{};
  on_key.sa_handler = on_interrupt;
  sigemptyset(&on_key.sa_mask);
  ::sigaction(SIGINT, &on_key, &saved_int);
  ignore_pipe.sa_handler = SIG_IGN;
  sigemptyset(&ignore_pipe.sa_mask);
  ::sigaction(SIGPIPE, &ignore_pipe, &saved_pipe);
  std::string_view rest = input;
  while (!rest.empty() && interrupted == 0) {
    ssize_t n = ::write(fds[1], rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // plot_run stopped reading: its status tells why
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  ::close(fds[1]);
  int wait_status = 0;
  bool asked_to_end = false;
  while (::waitpid(pid, &wait_status, 0) < 0) {
    if (errno != EINTR) {
      wait_status = -1;
      break;
    }
    if (interrupted != 0 && !asked_to_end) {
      ::kill(pid, SIGINT);  // when the key came from elsewhere than the terminal
      asked_to_end = true;
    }
  }
  ::sigaction(SIGPIPE, &saved_pipe, nullptr);
  ::sigaction(SIGINT, &saved_int, nullptr);
  if (interrupted != 0) {
    // A terminal that echoes control keys has shown "^C" itself.
    termios mode{};
    bool echoed = ::tcgetattr(STDIN_FILENO, &mode) == 0 && (mode.c_lflag & ECHO) != 0 &&
                  (mode.c_lflag & ECHOCTL) != 0;
    std::string_view shown = echoed ? "\n" : "^C\n";
    ssize_t ignored = ::write(STDOUT_FILENO, shown.data(), shown.size());
    (void)ignored;
    return status_interrupted;
  }
  if (wait_status >= 0 && WIFEXITED(wait_status)) {
    int status = WEXITSTATUS(wait_status);
    if (status == 0 || status == status_plot_failed || status == status_write_failed ||
        status == console_io::exit_output_gone) {
      return status;
    }
  }
  tell(program.name, console_io::message(N_("cannot draw the picture: plot_run failed")));
  return status_plot_failed;
}

int write_files(const console_io::program_info& program,
                const console_io::finished_run& run) noexcept {
  int status = 0;
  auto failed = [&status](int s) {
    if (status == 0) status = s;
  };
  try {
    if (files.failed) {
      files.csv.discard();
      tell(program.name,
           console_io::message(
               N_("the record of the run was lost (out of memory): no picture and no CSV")));
      return status_write_failed;
    }
    if (run.output_lost && files.values == 0) {  // its first output failed
      files.csv.discard();
      tell(program.name,
           console_io::message(N_("nothing was printed: no picture and no CSV are written")));
      return status_write_failed;
    }
    // What goes to the standard output follows the run there; when that output is gone, there
    // is nowhere to write it.
    if (!files.csv_path.empty()) {
      std::string message;
      if (run.output_lost && files.csv_path == "-") {
        files.csv.discard();
      } else if (files.csv.commit(message)) {
      } else if (files.csv.reader_gone()) {
        failed(console_io::exit_output_gone);  // no longer wanted: quietly, as the run's lines
      } else {
        tell(program.name, console_io::message(N_("the CSV: {}"), {message}));
        failed(status_write_failed);
      }
    }
    if (!files.picture.empty() && !(run.output_lost && files.picture == "-")) {
      failed(draw(program, run));
    }
  } catch (const std::exception& e) {
    tell(program.name,
         console_io::message(N_("cannot make the picture and the CSV: {}"), {e.what()}));
    failed(status_plot_failed);
  }
  return status;
}

const console_io::run_outputs outputs = {check_picture, open_files, take, write_files};

}  // namespace

const console_io::run_outputs* const run_record_outputs = &outputs;

}  // namespace plot
