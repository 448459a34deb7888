// The integer token syntax: parse_int agrees with the reference grammar and values on every
// byte string, and every integer written by int_text reads back as itself.
#include <cstring>

#include "console_io/number_syntax.hpp"
#include "console_io/number_text.hpp"
#include "fuzz_support.hpp"

using namespace console_io;
using namespace fuzz_support;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view token(reinterpret_cast<const char*>(data), size);
  const std::optional<std::int32_t> got = parse_int(token);
  const std::optional<std::int32_t> want = reference_int(token);
  FUZZ_EXPECT(got.has_value() == want.has_value(),
              "token \"" + printable(token) + "\": parse_int " +
                  (got ? std::to_string(*got) : "malformed") + ", reference " +
                  (want ? std::to_string(*want) : "malformed"));
  if (got)
    FUZZ_EXPECT(*got == *want, "token \"" + printable(token) + "\": " + std::to_string(*got) +
                                   " against " + std::to_string(*want));

  // The same bytes as an integer: its written form is the reference's decimal and parses back.
  if (size >= 4) {
    std::int32_t value;
    std::memcpy(&value, data, sizeof value);
    const item_text text = int_text(value);
    FUZZ_EXPECT(text.view() == std::to_string(value),
                std::to_string(value) + " written as \"" + std::string(text.view()) + "\"");
    const auto back = parse_int(text.view());
    FUZZ_EXPECT(back && *back == value, std::to_string(value) + " does not read back");
    const auto width = static_cast<std::int16_t>(size >= 6 ? data[4] | data[5] << 8 : 0);
    const std::string field = write_int_text(value, width);
    const std::size_t expected = width > 0 && static_cast<std::size_t>(width) > text.size
                                     ? static_cast<std::size_t>(width)
                                     : text.size;
    FUZZ_EXPECT(
        field.size() == expected && field.find_first_not_of(' ') == field.size() - text.size &&
            field.ends_with(text.view()),
        std::to_string(value) + " in width " + std::to_string(width) + ": \"" + field + "\"");
  }
  return 0;
}
