#include "plot_run/program_outputs.hpp"

#include <unistd.h>

#include <exception>
#include <string>

#include "console_io/cp866.hpp"
#include "plot_run/render.hpp"

namespace plot {
namespace {

using namespace console_io::literals;

std::string_view check_picture(const char* file) noexcept {
  if (picture_kind_for(file)) return {};
  return "рисунку нужно расширение .svg, .png или .pdf (или - для текста):"_cp866;
}

void tell(const char* name, const std::string& text) noexcept {
  std::string line = std::string(name) + ": " + text + "\n";
  ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
  (void)ignored;
}

int write_outputs(const console_io::program_info& program, const console_io::finished_run& run,
                  const char* picture, const char* csv) noexcept {
  try {
    output_targets targets;
    targets.name = program.name;
    targets.transcript_name = "the run";
    targets.text_charset = std::string(run.charset);
    // What goes to the standard output follows the transcript there; when that output is gone,
    // there is nowhere to write it.
    auto target = [&run](const char* file) {
      std::string path = file != nullptr ? file : "";
      return run.output_lost && path == "-" ? std::string() : path;
    };
    targets.plot = target(picture);
    targets.csv = target(csv);
    if (targets.plot.empty() && targets.csv.empty()) return status_ok;
    if (run.transcript.empty()) {  // its first output failed
      tell(program.name, "nothing was printed: no picture and no CSV are written");
      return status_write_failed;
    }
    read_options how;
    how.charset = std::string(run.charset);
    how.expected = program_by_name(program.name);
    int status = write_run_outputs(run.transcript, how, targets);
    // The program's own transcript that does not read as one: a fault of the reader, which
    // leaves the picture unmade.
    return status == status_not_a_transcript ? status_plot_failed : status;
  } catch (const std::exception& e) {
    tell(program.name, std::string("cannot make the picture and the CSV: ") + e.what());
  } catch (...) {
    tell(program.name, "cannot make the picture and the CSV");
  }
  return status_plot_failed;
}

}  // namespace

const console_io::run_outputs program_outputs = {check_picture, write_outputs};

}  // namespace plot
