// real48_elementwise: one operation of the core over every operand of a file, as a plain C++
// loop of the operators and functions a program calls. The Python module's tests compare its
// arrays with what this writes; its benchmark times the loop.
//
//   real48_elementwise OP IN OUT [WIDTH DECIMALS]   the results of OP, one record per operand
//   real48_elementwise --time REPEATS OP IN          the best time of the loop, in seconds
//
// IN holds the operands one after the other: for add, sub, mul, div and cmp a pair of reals
// (x, then y: 12 bytes), for nearest a float64 (8 bytes), for parse_real a line of text, for the
// others one real (6 bytes). OUT holds a record per operand:
//   add sub mul div neg abs sqrt sin cos arctan int_part nearest parse_real
//            the six bytes of the result, then the error number as one byte (0: none; a failing
//            operation leaves six zero bytes)
//   round    the int32 (little-endian), then the error byte
//   cmp      one signed byte: -1, 0 or 1 as x is below, equal to or above y
//   to_double  the float64 (8 bytes)
//   write_real the field write_real writes with WIDTH and DECIMALS, and a line feed
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console_io/elementary.hpp"
#include "console_io/number_syntax.hpp"
#include "console_io/number_text.hpp"
#include "console_io/real48.hpp"
#include "console_io/run_error.hpp"

namespace {

using console_io::real48;

std::string read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::cerr << "real48_elementwise: cannot read " << path << "\n";
    std::exit(2);
  }
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<real48> reals_of(const std::string& bytes) {
  std::vector<real48> reals(bytes.size() / 6);
  std::memcpy(reals.data(), bytes.data(), reals.size() * 6);
  return reals;
}

bool is_binary(std::string_view op) {
  return op == "add" || op == "sub" || op == "mul" || op == "div" || op == "cmp";
}

real48 apply_binary(std::string_view op, real48 x, real48 y) {
  if (op == "add") return x + y;
  if (op == "sub") return x - y;
  if (op == "mul") return x * y;
  return x / y;
}

real48 apply_unary(std::string_view op, real48 x) {
  if (op == "neg") return -x;
  if (op == "abs") return console_io::abs(x);
  if (op == "sqrt") return console_io::sqrt(x);
  if (op == "sin") return console_io::sin(x);
  if (op == "cos") return console_io::cos(x);
  if (op == "arctan") return console_io::arctan(x);
  if (op == "int_part") return console_io::int_part(x);
  std::cerr << "real48_elementwise: no operation " << op << "\n";
  std::exit(2);
}

void put_real(std::string& out, real48 r, int error) {
  const real48::bytes_type b = r.bytes();
  out.append(reinterpret_cast<const char*>(b.data()), b.size());
  out.push_back(static_cast<char>(error));
}

// The record of an operation that may fail: its result, or the error it raised.
template <class F>
void put_outcome(std::string& out, F f) {
  try {
    put_real(out, f(), 0);
  } catch (const console_io::run_time_error& e) {
    put_real(out, real48{}, e.code());
  }
}

std::string results(std::string_view op, const std::string& in, int width, int decimals) {
  std::string out;
  if (op == "nearest") {
    std::vector<double> values(in.size() / 8);
    std::memcpy(values.data(), in.data(), values.size() * 8);
    for (double v : values) put_outcome(out, [&] { return real48::nearest(v); });
    return out;
  }
  if (op == "parse_real") {
    std::size_t start = 0;
    while (start < in.size()) {
      const std::size_t end = in.find('\n', start);
      const std::string_view token(in.data() + start, end - start);
      const std::optional<real48> value = console_io::parse_real(token);
      put_real(out, value.value_or(real48{}), value ? 0 : console_io::error_malformed_number);
      start = end + 1;
    }
    return out;
  }
  const std::vector<real48> x = reals_of(in);
  if (is_binary(op)) {
    for (std::size_t i = 0; i + 1 < x.size(); i += 2) {
      if (op == "cmp") {
        out.push_back(static_cast<char>(x[i] < x[i + 1] ? -1 : x[i] == x[i + 1] ? 0 : 1));
      } else {
        put_outcome(out, [&] { return apply_binary(op, x[i], x[i + 1]); });
      }
    }
    return out;
  }
  for (real48 v : x) {
    if (op == "round") {
      std::int32_t n = 0;
      int error = 0;
      try {
        n = console_io::round(v);
      } catch (const console_io::run_time_error& e) {
        error = e.code();
      }
      out.append(reinterpret_cast<const char*>(&n), 4);
      out.push_back(static_cast<char>(error));
    } else if (op == "to_double") {
      const double d = v.to_double();
      out.append(reinterpret_cast<const char*>(&d), 8);
    } else if (op == "write_real") {
      out += console_io::write_real_text(v, static_cast<std::int16_t>(width),
                                         static_cast<std::int16_t>(decimals));
      out.push_back('\n');
    } else {
      put_outcome(out, [&] { return apply_unary(op, v); });
    }
  }
  return out;
}

// The loop a program writes, results into an array: add over pairs (x + y), sin over values.
double best_time(std::string_view op, const std::string& in, int repeats) {
  if (op != "add" && op != "sin") {
    std::cerr << "real48_elementwise: --time takes add or sin\n";
    std::exit(2);
  }
  const std::vector<real48> x = reals_of(in);
  const bool add = op == "add";
  std::vector<real48> y(add ? x.size() / 2 : x.size());
  double best = 1e300;
  for (int r = 0; r < repeats; ++r) {
    const auto start = std::chrono::steady_clock::now();
    if (add) {
      for (std::size_t i = 0; i < y.size(); ++i) y[i] = x[2 * i] + x[2 * i + 1];
    } else {
      for (std::size_t i = 0; i < y.size(); ++i) y[i] = console_io::sin(x[i]);
    }
    const std::chrono::duration<double> t = std::chrono::steady_clock::now() - start;
    best = std::min(best, t.count());
  }
  // The results are read, so that the loop is not dropped as dead code.
  std::uint64_t sum = 0;
  for (real48 v : y) sum += v.word();
  std::fprintf(stderr, "checksum %llx\n", static_cast<unsigned long long>(sum));
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.size() == 4 && args[0] == "--time") {
    const std::string in = read_file(argv[4]);
    std::printf("%.9f\n", best_time(args[2], in, std::atoi(argv[2])));
    return 0;
  }
  if (args.size() != 3 && args.size() != 5) {
    std::cerr << "usage: real48_elementwise OP IN OUT [WIDTH DECIMALS]\n"
                 "       real48_elementwise --time REPEATS OP IN\n";
    return 2;
  }
  const int width = args.size() == 5 ? std::atoi(argv[4]) : 17;
  const int decimals = args.size() == 5 ? std::atoi(argv[5]) : -1;
  const std::string out = results(args[0], read_file(argv[2]), width, decimals);
  std::ofstream file(argv[3], std::ios::binary);
  file << out;
  return file ? 0 : 1;
}
