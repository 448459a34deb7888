// The reads and writes of numbers: the console's side of the number syntax and the text forms.
#include <optional>

#include "console_detail.hpp"
#include "console_io/console.hpp"
#include "console_io/number_syntax.hpp"
#include "console_io/number_text.hpp"

namespace console_io {

void write_int(std::int32_t value, std::int16_t width) {
  // The text stays in a named local because the view handed on must not outlive it.
  item_text t = int_text(value);
  write_str(t.view(), width);
}

// The width goes in twice: real_text takes it with the decimals to form the text, and write_str
// takes it again.
void write_real(real48 value, std::int16_t width, std::int16_t decimals) {
  item_text t = real_text(value, width, decimals);
  write_str(t.view(), width);
}

// An empty token gives 0 and sets no error; a malformed one also gives 0 but leaves
// error_malformed_number pending, so the result alone can't tell either from a typed 0.
std::int32_t read_int() {
  line_reader& r = detail::active_console().reader();
  std::string_view token = r.read_token(int_token_limit);
  if (token.empty()) return 0;
  std::optional<std::int32_t> value = parse_int(token);
  if (!value) r.set_pending_io_error(error_malformed_number);
  return value.value_or(0);
}

real48 read_real() {
  line_reader& r = detail::active_console().reader();
  std::string_view token = r.read_token(real_token_limit);
  if (token.empty()) return real48{};
  std::optional<real48> value = parse_real(token);
  if (!value) r.set_pending_io_error(error_malformed_number);
  return value.value_or(real48{});
}

}  // namespace console_io
