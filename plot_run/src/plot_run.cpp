// plot_run: the picture and the CSV of a saved transcript of one of the five programs.
//
//   plot_run [TRANSCRIPT] [-o FILE.svg|FILE.png|FILE.pdf|-] [--csv FILE] [--charset NAME]
//   plot_run --record --program NAME [CSV] [-o ...]
#include <fcntl.h>
#include <getopt.h>
#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console_io/messages.hpp"
#include "plot_run/files.hpp"
#include "plot_run/render.hpp"
#include "plot_run/replay.hpp"
#include "plot_run/transcript.hpp"

using console_io::N_;

namespace {

// Reads the command line, loads a whole transcript or CSV into memory and hands it on to be drawn
// by gnuplot and written as CSV. Options gather into `targets` (where and how to write) and `how`
// (how to read), and the output names are checked before any input is read. Then the path splits:
// with --record the bytes are parsed straight into one record, otherwise they are cut into runs
// and each chosen run is replayed. Both paths end in `plot::write_outputs` on a reduced record,
// and its status becomes the exit status. Messages go through the small helpers, which return the
// status they are given so that `main` can report and leave in one statement.
constexpr const char* usage_text = N_(
    "Usage: plot_run [OPTION]... [TRANSCRIPT]\n"
    "Draw the run of fft_demo, pulse_harmonics, sampled_spectrum, series_synth or\n"
    "series_synth_phase from its transcript (what the program printed), and give its\n"
    "numbers as CSV. TRANSCRIPT is a file; without one, or with -, standard input.\n"
    "The run is made again: the program (beside plot_run, or on PATH) is given the\n"
    "answers typed in the transcript, and its lines must be the transcript's. A\n"
    "transcript of several runs gives the files of each, named FILE-1.svg, FILE-2.svg...\n"
    "\n"
    "  -o, --output FILE   write the picture to FILE, in the format of its extension:\n"
    "                      .svg, .png or .pdf; with -, draw it as text on standard\n"
    "                      output (the default when --csv is not given)\n"
    "      --csv FILE      write the series as CSV (series,x,y) to FILE; - is standard\n"
    "                      output (before a text picture that goes there too)\n"
    "      --charset NAME  the transcript's character set (UTF-8, CP866, KOI8-R,\n"
    "                      CP1251, ISO-8859-5, ...); found from the bytes by default\n"
    "      --width N       the width of a text picture (default: the terminal's)\n"
    "      --record        the input is the CSV of a run (what --csv writes), not a\n"
    "                      transcript; --program names the program that ran\n"
    "      --program NAME  the program of the run\n"
    "      --end-status N  the status the recorded run ended with (0: its end)\n"
    "      --time-limit S  give gnuplot at most S seconds (default 60, or\n"
    "                      $PLOT_RUN_TIME_LIMIT)\n"
    "      --run N         only the Nth run of the transcript\n"
    "      --quiet         do not say on standard error what the input was\n"
    "      --tell-as NAME  begin the messages with NAME (the program that ran)\n"
    "  -h, --help          show this help and end\n"
    "      --version       show the version and end\n"
    "\n"
    "The pictures are drawn by gnuplot (Debian package gnuplot-nox).\n"
    "Exit status: 0 done; 1 the input is not a transcript of one of the five programs\n"
    "(or cannot be read, or is larger than 256 MiB); 2 wrong usage; 3 gnuplot missing or failing; "
    "4 a file could\n"
    "not be written.\n");

// The status passes through untouched, whatever becomes of the write, so a closed standard error
// does not change the exit status.
int say(int fd, const std::string& text, int status) {
  ssize_t ignored = ::write(fd, text.data(), text.size());
  (void)ignored;
  return status;
}

// "plot_run: " and a message (its English text, "{}" where the words go), in the user's
// language, then the hint to --help.
int usage_error(const char* english, std::initializer_list<std::string_view> words = {}) {
  std::string text = "plot_run: ";
  text += console_io::tr(english);
  text += "\n";
  // The hint is translated and filled apart from the message: each has its own "{}", and the words
  // of one must not land in the other.
  std::string hint = console_io::tr("More: {} --help");
  std::string shown = console_io::in_terminal_set(text, words) +
                      console_io::in_terminal_set(hint + "\n", {"plot_run"});
  return say(STDERR_FILENO, shown, plot::status_usage);
}

// "NAME: " and a message on the standard error, as usage_error takes it; the messages of the
// reader, the replay and the files come ready, in the terminal's set, as such words.
int tell(std::string_view name, const char* english, std::initializer_list<std::string_view> words,
         int status) {
  // The name goes out as it was given, outside the pattern, so a "{}" in a name from --tell-as is
  // not taken for a place to fill.
  std::string shown(name);
  shown += ": ";
  shown += console_io::in_terminal_set(console_io::tr(english), words);
  shown += "\n";
  return say(STDERR_FILENO, shown, status);
}

// "cannot read FILE: " and the system's reason, ready for tell.
std::string cannot_read(std::string_view file, int error) {
  // The system's reason is joined to the pattern first, then the file name takes the "{}": "cannot
  // read {}:" becomes "cannot read run.txt: " and the reason.
  return console_io::in_terminal_set(
      std::string(console_io::tr("cannot read {}:")) + " " + console_io::error_text(error), {file});
}

// The most plot_run reads: a transcript of 10^6 instants is some 30 MB.
constexpr std::size_t input_limit = std::size_t{256} << 20;

// The whole input; false with errno set when a read fails (EFBIG beyond input_limit).
bool read_all(int fd, std::string& into) {
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) return true;
    if (n < 0) {
      // A signal that comes before any byte was read is not a failure: the same read is simply
      // made again.
      if (errno == EINTR) continue;
      return false;
    }
    // The size is tested before the append, so `into` does not grow past the limit. An input of
    // exactly 268435456 bytes (256 << 20) still passes; one byte more gives EFBIG.
    if (into.size() + static_cast<std::size_t>(n) > input_limit) {
      errno = EFBIG;
      return false;
    }
    into.append(buffer, static_cast<std::size_t>(n));
  }
}

// FILE.svg as FILE-2.svg for the second run; "-" and "" stay.
std::string numbered(const std::string& path, std::size_t k) {
  if (path.empty() || path == "-") return path;
  std::size_t slash = path.rfind('/');
  std::size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a directory, so the number then goes at the end:
  // "out.d/run" becomes "out.d/run-2", while "out.d/run.svg" becomes "out.d/run-2.svg".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = path.size();
  return path.substr(0, dot) + "-" + std::to_string(k) + path.substr(dot);
}

// Reads a whole decimal number and sets `ok` only when it lies in lo..hi, both ends included. The
// number is returned even when `ok` is false, so callers must test `ok` before they rely on it.
long number_option(const char* text, long lo, long hi, bool& ok) {
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an old value would make a
  // good number look bad.
  errno = 0;
  long n = std::strtol(text, &end, 10);
  // `end != text` refuses an empty argument, and `*end == '\0'` refuses trailing characters: "12x"
  // stops at the x and fails.
  ok = end != text && *end == '\0' && errno == 0 && n >= lo && n <= hi;
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  // The locale names the terminal's character set, in which a text picture is written.
  std::setlocale(LC_ALL, "");

  enum {
    // Long options without a short form start at 256, above any character code, so they cannot
    // collide with 'o', 'h', ':' or '?' in the switch below.
    opt_csv = 256,
    opt_charset,
    opt_width,
    opt_version,
    opt_record,
    opt_program,
    opt_end_status,
    opt_time_limit,
    opt_quiet,
    opt_tell_as,
    opt_run
  };
  static const option long_options[] = {
      {"output", required_argument, nullptr, 'o'},
      {"csv", required_argument, nullptr, opt_csv},
      {"charset", required_argument, nullptr, opt_charset},
      {"width", required_argument, nullptr, opt_width},
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, opt_version},
      {"record", no_argument, nullptr, opt_record},
      {"program", required_argument, nullptr, opt_program},
      {"end-status", required_argument, nullptr, opt_end_status},
      {"time-limit", required_argument, nullptr, opt_time_limit},
      {"quiet", no_argument, nullptr, opt_quiet},
      {"tell-as", required_argument, nullptr, opt_tell_as},
      {"run", required_argument, nullptr, opt_run},
      {nullptr, 0, nullptr, 0},
  };
  plot::output_targets targets;
  plot::read_options how;
  bool output_given = false;
  bool from_record = false;
  bool quiet = false;
  std::size_t chosen_run = 0;  // 0: every run
  int end_status = 0;
  // Set before the options are read, so that --time-limit replaces the default.
  targets.time_limit_seconds = plot::default_time_limit();
  // getopt's own messages are turned off; the ':' and default cases below report in the user's
  // language instead.
  opterr = 0;
  for (;;) {
    // The leading ':' makes getopt_long return ':' for a missing argument, apart from '?' for an
    // unknown option.
    int c = getopt_long(argc, argv, ":o:h", long_options, nullptr);
    if (c == -1) break;
    switch (c) {
      case 'o':
        targets.plot = optarg;
        output_given = true;
        if (targets.plot.empty()) return usage_error(N_("-o needs a file name"));
        break;
      case opt_csv:
        targets.csv = optarg;
        if (targets.csv.empty()) return usage_error(N_("--csv needs a file name"));
        break;
      case opt_charset:
        how.charset = optarg;
        break;
      case opt_width: {
        char* end = nullptr;
        errno = 0;
        long n = std::strtol(optarg, &end, 10);
        // The same range to which `gnuplot_script` clamps `text_columns`; here a number outside it
        // is refused rather than adjusted.
        if (end == optarg || *end != '\0' || errno != 0 || n < 40 || n > 1000) {
          return usage_error(N_("--width takes a number of columns from 40 to 1000, not {}"),
                             {console_io::quoted(optarg)});
        }
        targets.text_columns = static_cast<int>(n);
        break;
      }
      case opt_record:
        from_record = true;
        break;
      case opt_program:
        // Needed with --record, where nothing else names the program; for a transcript it goes to
        // `read_runs` as part of `how`.
        how.expected = plot::program_by_name(optarg);
        if (!how.expected) {
          return usage_error(N_("no program named {}"), {console_io::quoted(optarg)});
        }
        break;
      case opt_end_status: {
        bool ok = false;
        end_status = static_cast<int>(number_option(optarg, 0, 255, ok));
        if (!ok) {
          return usage_error(N_("--end-status takes 0 to 255, not {}"),
                             {console_io::quoted(optarg)});
        }
        break;
      }
      case opt_time_limit: {
        bool ok = false;
        targets.time_limit_seconds = static_cast<int>(number_option(optarg, 1, 86400, ok));
        if (!ok) {
          return usage_error(N_("--time-limit takes 1 to 86400 seconds, not {}"),
                             {console_io::quoted(optarg)});
        }
        break;
      }
      case opt_quiet:
        quiet = true;
        break;
      case opt_tell_as:
        targets.name = optarg;
        break;
      case opt_run: {
        bool ok = false;
        chosen_run = static_cast<std::size_t>(number_option(optarg, 1, 1000000, ok));
        if (!ok) {
          return usage_error(N_("--run takes a run's number, not {}"),
                             {console_io::quoted(optarg)});
        }
        break;
      }
      case 'h':
        // Help ends the program as soon as it is met: faults in earlier options have already been
        // reported, later options are not looked at.
        return say(STDOUT_FILENO, console_io::in_terminal_set(console_io::tr(usage_text), {}),
                   plot::status_ok);
      case opt_version:
        return say(STDOUT_FILENO, "plot_run (console_io suite) " PLOT_RUN_VERSION "\n",
                   plot::status_ok);
      case ':':
        return usage_error(N_("the option needs an argument: {}"),
                           {console_io::quoted(argv[optind - 1])});
      default:
        return usage_error(N_("unknown option {}"), {console_io::quoted(argv[optind - 1])});
    }
  }
  if (argc - optind > 1) return usage_error(N_("only one transcript at a time"));
  // This test is what lets the --record branch dereference `how.expected`.
  if (from_record && !how.expected) return usage_error(N_("--record needs --program"));
  std::string input = optind < argc ? argv[optind] : "-";
  // With neither -o nor --csv the picture is drawn as text. With --csv alone `targets.plot` stays
  // empty, which means no picture.
  if (!output_given && targets.csv.empty()) targets.plot = "-";
  // Extensions are compared without regard to ASCII case, so "run.SVG" passes; "a.svg/run" does
  // not, as its dot belongs to a directory.
  if (!targets.plot.empty() && !plot::picture_kind_for(targets.plot)) {
    return usage_error(N_("the picture {} needs the extension .svg, .png or .pdf (or - for text)"),
                       {console_io::quoted(targets.plot)});
  }

  // The files are checked before anything is read or run: a name that cannot be written is
  // told at once.
  for (const std::string* file : {&targets.plot, &targets.csv}) {
    if (file->empty()) continue;
    if (std::string why = plot::check_writable(*file); !why.empty()) {
      // Both names go through one loop, so the address of the string tells which of the two the
      // message is about.
      return tell("plot_run", file == &targets.csv ? N_("the CSV: {}") : N_("the picture: {}"),
                  {why}, plot::status_write_failed);
    }
  }

  std::string bytes;
  int fd = STDIN_FILENO;
  if (input != "-") {
    fd = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      return tell("plot_run", "{}", {cannot_read(console_io::quoted(input), errno)},
                  plot::status_not_a_transcript);
    }
  }
  if (!read_all(fd, bytes)) {
    // errno is saved at once, since the calls that build the message may change it.
    int error = errno;
    std::string what = input == "-"
                           ? console_io::in_terminal_set(console_io::tr("the standard input"), {})
                           : console_io::quoted(input);
    return tell("plot_run", "{}", {cannot_read(what, error)}, plot::status_not_a_transcript);
  }
  if (fd != STDIN_FILENO) ::close(fd);

  targets.transcript_name = input == "-"
                                ? console_io::in_terminal_set(console_io::tr("standard input"), {})
                                : console_io::quoted(input);
  targets.announce = !quiet;
  // Gives the terminal's set only because `setlocale` ran at the start; without it this would name
  // the "C" locale's set.
  targets.text_charset = nl_langinfo(CODESET);
  if (from_record) {
    // The set of the terminal the program ran on, in which it wants a text picture.
    if (!how.charset.empty()) targets.text_charset = how.charset;
    plot::record r;
    r.source = *how.expected;
    // A CSV of a run does not come with a transcript to show how the run ended, so the end is
    // taken from --end-status, 0 by default.
    plot::set_end(r, end_status);
    std::string error;
    if (!plot::read_csv(bytes, r, error)) {
      return tell(targets.name, "{}: {}", {targets.transcript_name, error},
                  plot::status_not_a_transcript);
    }
    // The CSV that was read is passed on as it came, while the picture is made from the reduced
    // record.
    return plot::write_outputs(plot::reduced(r), bytes, targets);
  }
  plot::runs_found found = plot::read_runs(bytes, how);
  if (found.runs.empty()) {
    return tell("plot_run", "{}: {}", {targets.transcript_name, found.error},
                plot::status_not_a_transcript);
  }
  // Can be tested only now that the runs are counted. 0, meaning every run, passes.
  if (chosen_run > found.runs.size()) {
    return usage_error(N_("--run {}: the transcript holds {} run(s)"),
                       {std::to_string(chosen_run), std::to_string(found.runs.size())});
  }
  // A single run picked with --run keeps the file names as given, even when the transcript holds
  // others.
  const bool several = found.runs.size() > 1 && chosen_run == 0;
  int status = plot::status_ok;
  // `k` counts from 1, as --run and the numbers in file names do; the vector is indexed with k -
  // 1.
  for (std::size_t k = 1; k <= found.runs.size(); ++k) {
    if (chosen_run != 0 && k != chosen_run) continue;
    const plot::run_text& run = found.runs[k - 1];
    plot::replayed again = plot::replay(run);
    if (again.status != plot::status_ok) {
      tell("plot_run", "{}: {}", {targets.transcript_name, again.error}, 0);
      // A run that cannot be replayed is reported and skipped, and the later ones are still made.
      // Only the first failure is kept for the exit status.
      if (status == plot::status_ok) status = again.status;
      continue;
    }
    if (targets.announce) {
      tell("plot_run", N_("{}: a run of {}"), {targets.transcript_name, describe(run, again.r)}, 0);
    }
    // A fresh copy for each run: numbering `targets` itself would turn "a-1.svg" into "a-1-2.svg"
    // on the second pass.
    plot::output_targets these = targets;
    if (several) {
      these.plot = numbered(targets.plot, k);
      these.csv = numbered(targets.csv, k);
    }
    int written = plot::write_outputs(plot::reduced(again.r), again.csv, these);
    // Runs that end with 0, 3 and 4 give 3: a later result, good or bad, does not replace the
    // first failure.
    if (status == plot::status_ok) status = written;
  }
  return status;
}
