// The harmonic terms of the synthesis programs against the exact model, step by step (each
// product, cosine, sine and sum one rounding of the model): the line the program prints for an
// instant is the line of the model's sum, and the model's sum of a likely slip prints another.
//
// series_synth sums each harmonic's term as S = (S + A*cos X) + B*sin X: the cosine part joins the
// running sum first. With two harmonics whose cosine parts nearly cancel, the other order
// (S + (A*cos X + B*sin X)) rounds the sine part on the grid of a large product and prints another
// line. series_synth_phase sums S = S + A*cos(X + Q).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>
#include <vector>

#include "console_io/number_syntax.hpp"
#include "console_io/number_text.hpp"
#include "console_io/real48.hpp"
#include "elementary_reference.hpp"
#include "real48_oracle.hpp"

namespace {

using console_io::real48;
using real48_oracle::bytes_type;

bytes_type model_bytes(real48 x) {
  const auto b = x.bytes();
  bytes_type m{};
  for (std::size_t i = 0; i < m.size(); ++i) m[i] = b[i];
  return m;
}

real48 library_value(const bytes_type& m) {
  real48::bytes_type b{};
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = m[i];
  return real48::from_bytes(b);
}

// A typed answer as the program reads it (the reading has differential tests of its own).
bytes_type typed(const std::string& token) {
  const auto value = console_io::parse_real(token);
  EXPECT_TRUE(value.has_value()) << token;
  return model_bytes(value.value_or(real48()));
}

bytes_type checked(const real48_oracle::outcome& r) {
  EXPECT_EQ(r.error, 0);
  return r.bytes;
}

// write_real's field: the item (its written form has differential tests of its own) behind the
// blanks that fill the width.
std::string fixed(const bytes_type& x, std::size_t width, int decimals) {
  const std::string item(console_io::real_text(library_value(x), static_cast<std::int16_t>(width),
                                               static_cast<std::int16_t>(decimals))
                             .view());
  return std::string(width > item.size() ? width - item.size() : 0, ' ') + item;
}

// How a harmonic's term joins the sum: as series_synth sums it, with its two parts added first,
// as series_synth_phase sums it, and with the phase subtracted.
enum class term { cosine_first, parts_first, phase, phase_subtracted };

// One dialogue: harmonics (A, B), or (A, Q) for the phase program, at F, one instant T (T0 = TM).
struct dialogue {
  std::vector<std::array<std::string, 2>> harmonics;
  std::string f, t;

  std::string input() const {
    std::string in = std::to_string(harmonics.size()) + "\n0\n";  // N, and A0 = 0
    for (const auto& [a, b] : harmonics) in += a + "\n" + b + "\n";
    return in + f + "\n1\n" + t + "\n" + t + "\n\n";  // F, DT, T0, TM, the final Enter
  }

  // The line of the instant on the model, each harmonic's term summed as `how` says.
  std::string line(term how) const {
    const bytes_type wt = checked(real48_oracle::multiply(
        checked(real48_oracle::multiply(model_bytes(console_io::two_pi), typed(f))), typed(t)));
    bytes_type s{};
    int k = 0;
    for (const auto& [a, b] : harmonics) {
      const bytes_type x =
          checked(real48_oracle::multiply(checked(real48_oracle::from_int(++k)), wt));
      if (how == term::phase || how == term::phase_subtracted) {
        const bytes_type q = typed(b);
        const bytes_type angle =
            checked(how == term::phase ? real48_oracle::add(x, q) : real48_oracle::subtract(x, q));
        s = checked(real48_oracle::add(
            s, checked(real48_oracle::multiply(typed(a), elementary_reference::cos(angle)))));
        continue;
      }
      const bytes_type ac =
          checked(real48_oracle::multiply(typed(a), elementary_reference::cos(x)));
      const bytes_type bs =
          checked(real48_oracle::multiply(typed(b), elementary_reference::sin(x)));
      s = how == term::cosine_first
              ? checked(real48_oracle::add(checked(real48_oracle::add(s, ac)), bs))
              : checked(real48_oracle::add(s, checked(real48_oracle::add(ac, bs))));
    }
    // Y = A0/2 + S with A0 = 0.
    const bytes_type y = checked(real48_oracle::add(
        checked(real48_oracle::divide(bytes_type{}, checked(real48_oracle::from_int(2)))), s));
    return "Y(" + fixed(typed(t), 5, 3) + ")=" + fixed(y, 9, 5);
  }
};

// The standard output of `program` run with `input` on its standard input, and its status.
struct run_result {
  std::string out;
  int status = -1;
};

run_result run(const char* program, const std::string& input) {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[0]), close(in[1]), close(out[0]), close(out[1]);
    execl(program, program, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]), close(out[1]);
  // The dialogue is far smaller than a pipe's buffer: written whole before the output is read.
  for (std::size_t done = 0; done < input.size();) {
    const ssize_t n = write(in[1], input.data() + done, input.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  close(in[1]);
  run_result r;
  std::array<char, 4096> chunk{};
  for (;;) {
    const ssize_t n = read(out[0], chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    r.out.append(chunk.data(), static_cast<std::size_t>(n));
  }
  close(out[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// The lines of the output, with either line end.
std::vector<std::string> lines_of(const std::string& out) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : out) {
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  return lines;
}

// The line of the one instant of `d` as `program` prints it: the line before the echo of the final
// Enter.
std::string printed_line(const char* program, const dialogue& d) {
  const run_result r = run(program, d.input());
  EXPECT_EQ(r.status, 0);
  const auto lines = lines_of(r.out);
  if (lines.size() < 2) {
    ADD_FAILURE() << r.out;
    return {};
  }
  return lines[lines.size() - 2];
}

TEST(HarmonicTerms, TheCosinePartJoinsTheSumBeforeTheSinePart) {
  // At T = 1/16 the harmonics' phases are pi/8 and pi/4: 70710678*cos(pi/8) and
  // -92387953*cos(pi/4) cancel to about 1, while the sine part is below 1.
  const std::vector<dialogue> cases = {
      {{{"70710678", "0"}, {"-92387953", "0.37"}}, "1", "0.0625"},
      {{{"70710678", "0"}, {"-92387953", "0.3"}}, "1", "0.0625"},
      {{{"70710678", "0"}, {"-92387953", "1.1"}}, "1", "0.0625"},
      {{{"70710678", "0.5"}, {"-92387953", "-0.7"}}, "1", "0.0625"},
  };
  for (const dialogue& d : cases) {
    SCOPED_TRACE(d.input());
    const std::string expected = d.line(term::cosine_first);
    ASSERT_NE(expected, d.line(term::parts_first)) << "the case does not tell the orders apart";
    EXPECT_EQ(printed_line(SERIES_SYNTH_PROGRAM, d), expected);
  }
}

TEST(HarmonicTerms, ThePhaseIsAddedToTheHarmonicsAngle) {
  const std::vector<dialogue> cases = {
      {{{"1", "0.5"}, {"2", "-1.25"}}, "1", "0.0625"},
      {{{"3", "1"}, {"0.5", "2"}, {"-1.5", "0.25"}}, "2.5", "0.3"},
  };
  for (const dialogue& d : cases) {
    SCOPED_TRACE(d.input());
    const std::string expected = d.line(term::phase);
    ASSERT_NE(expected, d.line(term::phase_subtracted)) << "the case does not tell the signs apart";
    EXPECT_EQ(printed_line(SERIES_SYNTH_PHASE_PROGRAM, d), expected);
  }
}

}  // namespace
