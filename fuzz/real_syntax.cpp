// The real token syntax: parse_real rejects exactly what the grammar and its ranges reject,
// gives every other token its decimal value within its rounding, and the default written form
// of every value it gives reads back within the rounding of eleven digits.
#include "console_io/number_syntax.hpp"
#include "console_io/number_text.hpp"
#include "fuzz_support.hpp"

using namespace console_io;
using namespace fuzz_support;

namespace {

void check_readback(real48 y, const std::string& origin) {
  const item_text text = real_text(y, 17, -1);
  std::string_view token = text.view();
  FUZZ_EXPECT(token.size() == 17 && (token[0] == ' ' || token[0] == '-'),
              origin + ": default form \"" + std::string(token) + "\"");
  if (token[0] == ' ') token.remove_prefix(1);  // the blank a read skips
  const std::optional<real48> back = parse_real(token);
  const long double x = value_of(y);
  const long double bound = scientific_readback_bound(11);
  // The bottom of the range may round down below the smallest value (and read back as zero);
  // the top never rounds up past the largest.
  if (!back) fail("the default form reads back", origin + ": \"" + std::string(token) + "\"");
  if (back->is_zero() && !y.is_zero()) {
    FUZZ_EXPECT(std::fabs(x) < min_real * (1 + bound),
                origin + ": \"" + std::string(token) + "\" reads back as zero");
    return;
  }
  const long double error = std::fabs(value_of(*back) - x);
  FUZZ_EXPECT(error <= bound * std::fabs(x),
              origin + ": \"" + std::string(token) + "\" reads back as " + describe(*back));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A read takes at most 64 characters; longer strings add nothing but time in the reference.
  if (size > 96) return 0;
  const std::string_view token(reinterpret_cast<const char*>(data), size);
  const std::string origin = "token \"" + printable(token) + "\"";
  const std::optional<real48> got = parse_real(token);
  const std::optional<real_parts> parts = reference_real_parts(token);
  if (!parts) {
    FUZZ_EXPECT(!got, origin + " breaks the grammar but gives " + describe(*got));
    return 0;
  }
  const long scale = parts->exponent - parts->fraction_digits;
  const long reduced = scale < -36 ? scale + 36 : scale;
  if (reduced < -38 || reduced > 38) {
    FUZZ_EXPECT(!got, origin + " has a scale beyond the powers but gives " + describe(*got));
    return 0;
  }

  const long double bound = parse_bound(significant_digits(parts->digits));
  const long double mantissa = decimal_value(parts->digits, 0);
  const long double exact = decimal_value(parts->digits, scale);
  if (!got) {
    // Only an overflow, of the accumulated digits or of the scaled value, is left to reject.
    FUZZ_EXPECT(mantissa >= max_real * (1 - bound) || exact >= max_real * (1 - bound),
                origin + " is rejected, value " + std::to_string(static_cast<double>(exact)));
    return 0;
  }
  const real48 y = *got;
  if (y.is_zero()) {
    FUZZ_EXPECT(y.bytes() == real48{}.bytes(), origin + " gives a zero " + describe(y));
    FUZZ_EXPECT(exact < min_real * (1 + bound),
                origin + " gives zero for " + std::to_string(static_cast<double>(exact)));
  } else {
    FUZZ_EXPECT(y.is_negative() == parts->negative, origin + " gives " + describe(y));
    FUZZ_EXPECT(std::fabs(std::fabs(value_of(y)) - exact) <= bound * exact,
                origin + " gives " + describe(y));
  }
  check_readback(y, origin);
  return 0;
}
