// The written forms of write_real over every six-byte value, width and count of decimals: the
// shape of each form, its length, its sign, and digits that read back near the value.
#include <array>
#include <cstring>

#include "console_io/number_syntax.hpp"
#include "console_io/number_text.hpp"
#include "fuzz_support.hpp"

using namespace console_io;
using namespace fuzz_support;

namespace {

std::int16_t int16_at(const std::uint8_t* p) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | p[1] << 8));
}

void check_scientific(real48 x, std::int16_t width, std::string_view text,
                      const std::string& origin) {
  const int kept = width - 6 < 2 ? 2 : width - 6 > 11 ? 11 : width - 6;
  FUZZ_EXPECT(text.size() == static_cast<std::size_t>(kept) + 6, origin);
  // sign-or-blank, d1, ".", d2..dN, "E", sign, two digits; d1 is 0 only for zero.
  static const std::regex shape(R"([ -][0-9]\.[0-9]+E[+-][0-9][0-9])");
  FUZZ_EXPECT(std::regex_match(text.begin(), text.end(), shape), origin);
  FUZZ_EXPECT((text[0] == '-') == x.is_negative(), origin);
  FUZZ_EXPECT((text[1] == '0') == x.is_zero(), origin);
  const int k = (text[text.size() - 2] - '0') * 10 + (text[text.size() - 1] - '0');
  FUZZ_EXPECT(k <= (text[text.size() - 3] == '-' ? 39 : 38), origin);

  std::string_view token = text;
  if (token[0] == ' ') token.remove_prefix(1);
  // Few digits may round a value near the top up past the largest one ("-1.701412E+38" with
  // width 13): such a text is out of range for a read, and only such a one.
  const long double written = std::fabs(std::strtold(std::string(token).c_str(), nullptr));
  const std::optional<real48> back = parse_real(token);
  if (written >= max_real * (1 - parse_bound(kept))) return;
  FUZZ_EXPECT(back.has_value(), origin + ": does not read back");
  const long double v = std::fabs(value_of(x));
  const long double bound = scientific_readback_bound(kept);
  if (back->is_zero() && !x.is_zero()) {
    FUZZ_EXPECT(v < min_real * (1 + bound), origin + ": reads back as zero");
    return;
  }
  FUZZ_EXPECT(std::fabs(value_of(*back) - value_of(x)) <= bound * v,
              origin + ": reads back as " + describe(*back));
}

void check_fixed(real48 x, std::int16_t decimals, std::string_view text,
                 const std::string& origin) {
  const int shown = decimals > 11 ? 11 : decimals;
  // "-"?, an integer part without leading zeros, and "." with the decimals when there are any.
  static const std::array<std::regex, 12> shapes = [] {
    std::array<std::regex, 12> r;
    r[0] = std::regex(R"(-?(0|[1-9][0-9]*))");
    for (int d = 1; d < 12; ++d)
      r[static_cast<std::size_t>(d)] =
          std::regex(R"(-?(0|[1-9][0-9]*)\.[0-9]{)" + std::to_string(d) + "}");
    return r;
  }();
  const std::regex& shape = shapes[static_cast<std::size_t>(shown)];
  FUZZ_EXPECT(std::regex_match(text.begin(), text.end(), shape), origin);
  FUZZ_EXPECT((text[0] == '-') == x.is_negative(), origin);

  // The digits, point and sign aside, as read_real accumulates them: they read back only while
  // that integer stays inside the range (1E38 with 3 decimals is 1E41 to the accumulator).
  std::string digits;
  for (char c : text)
    if (c >= '0' && c <= '9') digits += c;
  const long length = significant_digits(digits);
  const long double read_error = parse_bound(length);
  if (decimal_value(digits, 0) >= max_real * (1 - read_error)) return;
  const std::optional<real48> back = parse_real(text);
  FUZZ_EXPECT(back.has_value(), origin + ": does not read back");
  // Half a unit of the last decimal, or of the eleventh significant digit when that comes
  // first, plus the errors of the digit string and of the reading.
  const long double v = std::fabs(value_of(x));
  const long double shown_value = std::fabs(value_of(*back));
  const long double bound =
      0.5L * std::pow(10.0L, -shown) + (0.5E-10L + digits_error()) * v + read_error * shown_value;
  FUZZ_EXPECT(std::fabs(shown_value - v) <= bound, origin + ": reads back as " + describe(*back));
  FUZZ_EXPECT(back->is_zero() || back->is_negative() == x.is_negative(), origin);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 10) return 0;
  real48::bytes_type b;
  std::memcpy(b.data(), data, 6);
  const real48 x = real48::from_bytes(b);
  const std::int16_t width = int16_at(data + 6);
  const std::int16_t decimals = int16_at(data + 8);

  const item_text item = real_text(x, width, decimals);
  const std::string_view text = item.view();
  const std::string origin = describe(x) + " width " + std::to_string(width) + " decimals " +
                             std::to_string(decimals) + ": \"" + std::string(text) + "\"";
  FUZZ_EXPECT(!text.empty() && text.size() <= 64, origin);
  if (decimals < 0)
    check_scientific(x, width, text, origin);
  else
    check_fixed(x, decimals, text, origin);

  // A zero with stray bytes behind its exponent is written as the zero it stands for.
  if (x.is_zero()) FUZZ_EXPECT(text == real_text(real48{}, width, decimals).view(), origin);

  // The field: blanks in front up to the width, the item never cut.
  if (width <= 512) {
    const std::string field = write_real_text(x, width, decimals);
    const std::size_t expected = width > 0 && static_cast<std::size_t>(width) > text.size()
                                     ? static_cast<std::size_t>(width)
                                     : text.size();
    FUZZ_EXPECT(field.size() == expected && field.ends_with(text) &&
                    field.find_first_not_of(' ') >= expected - text.size(),
                origin + " in the field \"" + field + "\"");
  }
  return 0;
}
