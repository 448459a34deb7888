#include "console_io/number_text.hpp"

#include <charconv>

#include "console_io/decimal_power.hpp"

namespace console_io {

namespace {

constexpr int digit_count = 12;
constexpr int max_kept_digits = 11;

// Half up on the digit string: the digit after the last kept one decides, and a carry out of
// the leftmost digit leaves the single digit 1 one decade higher. Every digit after the kept
// ones is 0 afterwards.
void keep_digits(decimal_form& form, int kept) noexcept {
  auto& d = form.digits;
  if (kept < 0) {  // the value lies below the last decimal shown: it shows as zero
    d.fill(0);
    return;
  }
  const bool up = d[static_cast<std::size_t>(kept)] >= 5;
  for (int i = kept; i < digit_count; ++i) d[static_cast<std::size_t>(i)] = 0;
  if (!up) return;
  int i = kept - 1;
  while (i >= 0 && d[static_cast<std::size_t>(i)] == 9) d[static_cast<std::size_t>(i--)] = 0;
  if (i < 0) {
    d[0] = 1;
    ++form.k;
  } else {
    ++d[static_cast<std::size_t>(i)];
  }
}

class text_builder {
 public:
  explicit text_builder(item_text& item) noexcept : item_(item) {}
  void put(char c) noexcept { item_.chars[item_.size++] = c; }
  void put_digit(unsigned d) noexcept { put(static_cast<char>('0' + d)); }

 private:
  item_text& item_;
};

// The digit dN (counted from 1) of the string, zero past its twelfth.
unsigned digit_at(const decimal_form& form, int n) noexcept {
  return n >= 1 && n <= digit_count ? form.digits[static_cast<std::size_t>(n - 1)] : 0u;
}

item_text scientific_text(real48 value, std::int16_t width) noexcept {
  int kept = width - 6;
  if (kept < 2) kept = 2;
  if (kept > max_kept_digits) kept = max_kept_digits;
  decimal_form form = decimal_digits(value);
  keep_digits(form, kept);

  item_text item;
  text_builder out(item);
  out.put(value.is_negative() ? '-' : ' ');
  out.put_digit(form.digits[0]);
  out.put('.');
  for (int i = 1; i < kept; ++i) out.put_digit(form.digits[static_cast<std::size_t>(i)]);
  out.put('E');
  out.put(form.k < 0 ? '-' : '+');
  const unsigned magnitude = static_cast<unsigned>(form.k < 0 ? -form.k : form.k);
  out.put_digit(magnitude / 10);
  out.put_digit(magnitude % 10);
  return item;
}

item_text fixed_text(real48 value, int decimals) noexcept {
  if (decimals > max_kept_digits) decimals = max_kept_digits;
  decimal_form form = decimal_digits(value);
  int kept = decimals + form.k + 1;
  if (kept > max_kept_digits) kept = max_kept_digits;
  keep_digits(form, kept);
  const int k = form.k;

  item_text item;
  text_builder out(item);
  // The sign stays even when the digits have all gone: a negative value never shows as "0".
  if (value.is_negative()) out.put('-');
  if (k < 0) {
    out.put('0');
  } else {
    for (int n = 1; n <= k + 1; ++n) out.put_digit(digit_at(form, n));
  }
  if (decimals > 0) {
    out.put('.');
    int written = 0;
    if (k < -1) {
      const int zeros = -k - 1 < decimals ? -k - 1 : decimals;
      for (; written < zeros; ++written) out.put('0');
    }
    for (int n = k < 0 ? 1 : k + 2; written < decimals; ++written, ++n)
      out.put_digit(digit_at(form, n));
  }
  return item;
}

std::string padded(std::string_view item, std::int16_t width) {
  std::string field(field_padding(width, item.size()), ' ');
  field.append(item);
  return field;
}

}  // namespace

decimal_form decimal_digits(real48 x) noexcept {
  decimal_form form;
  if (x.is_zero()) return form;

  // k estimates the decade of |x| from its binary exponent (77/256 lies just below log10 2);
  // the correction below catches the one decade it may fall short by.
  const int e = static_cast<int>(x.exponent());
  int k = ((e - real48::exponent_bias + 1) * 77 + 5) >>
          8;              // arithmetic shift: the floor, also for negative values
  if (k == -39) k = -38;  // 10^39 lies beyond the range of the powers
  const real48 magnitude = abs(x);
  real48 s = k <= 0 ? try_mul(magnitude, power_of_ten(-k)).value
                    : try_div(magnitude, power_of_ten(k)).value;
  if (static_cast<int>(s.exponent()) < real48::exponent_bias) {  // s < 1
    s = try_mul(s, real48(10)).value;
    --k;
  }
  form.k = k;

  // 1 <= s < 10: s is significand * 2^-shift with shift from 36 to 39, so its fraction is an
  // exact binary fraction of at most 39 bits, and ten times it still fits a 64-bit word.
  const int shift = real48::integer_exponent - static_cast<int>(s.exponent());
  const std::uint64_t mask = (std::uint64_t{1} << shift) - 1;
  std::uint64_t rest = s.significand();
  form.digits[0] = static_cast<std::uint8_t>(rest >> shift);
  rest &= mask;
  for (std::size_t i = 1; i < form.digits.size(); ++i) {
    rest *= 10;
    form.digits[i] = static_cast<std::uint8_t>(rest >> shift);
    rest &= mask;
  }
  return form;
}

item_text real_text(real48 value, std::int16_t width, std::int16_t decimals) noexcept {
  return decimals < 0 ? scientific_text(value, width) : fixed_text(value, decimals);
}

item_text int_text(std::int32_t value) noexcept {
  item_text item;
  auto result = std::to_chars(item.chars.data(), item.chars.data() + item.chars.size(), value);
  item.size = static_cast<std::uint8_t>(result.ptr - item.chars.data());
  return item;
}

std::string write_real_text(real48 value, std::int16_t width, std::int16_t decimals) {
  return padded(real_text(value, width, decimals).view(), width);
}

std::string write_int_text(std::int32_t value, std::int16_t width) {
  return padded(int_text(value).view(), width);
}

std::string write_str_text(std::string_view text, std::int16_t width) {
  return padded(text, width);
}

std::string write_char_text(char ch, std::int16_t width) {
  return padded(std::string_view(&ch, 1), width);
}

}  // namespace console_io
