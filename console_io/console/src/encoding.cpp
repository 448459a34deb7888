#include "console_io/encoding.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "console_io/cp866.hpp"

namespace console_io {
namespace {

// "utf-8", "UTF8" and "Utf_8" all name one set.
std::string canonical(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c == '-' || c == '_') continue;
    out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return out;
}

// The names of code page 866 itself, canonical.
bool is_cp866(std::string_view name) {
  return name == "CP866" || name == "IBM866" || name == "866" || name == "CSIBM866";
}

void put_utf8(char32_t ch, std::array<char, terminal_charset::max_form>& bytes,
              std::uint8_t& size) {
  auto b = [](char32_t v) { return static_cast<char>(v); };
  if (ch < 0x80) {
    bytes[0] = b(ch);
    size = 1;
  } else if (ch < 0x800) {
    bytes[0] = b(0xC0 | (ch >> 6));
    bytes[1] = b(0x80 | (ch & 0x3F));
    size = 2;
  } else {  // every CP866 character lies in the basic plane
    bytes[0] = b(0xE0 | (ch >> 12));
    bytes[1] = b(0x80 | ((ch >> 6) & 0x3F));
    bytes[2] = b(0x80 | (ch & 0x3F));
    size = 3;
  }
}

}  // namespace

terminal_charset terminal_charset::utf8() {
  terminal_charset cs;
  cs.name_ = "UTF-8";
  for (unsigned c = 0; c < 256; ++c) {
    put_utf8(cp866::to_unicode(static_cast<std::uint8_t>(c)), cs.forms_[c].bytes,
             cs.forms_[c].size);
  }
  return cs;
}

terminal_charset terminal_charset::cp866() {
  terminal_charset cs;
  cs.name_ = "CP866";
  for (unsigned c = 0; c < 256; ++c) {
    cs.forms_[c].bytes[0] = static_cast<char>(c);
    cs.forms_[c].size = 1;
  }
  return cs;
}

terminal_charset terminal_charset::for_codeset(std::string_view codeset) {
  std::string name = canonical(codeset);
  if (name == "UTF8") return utf8();
  if (is_cp866(name)) return cp866();
  if (!codeset.empty()) {
    for (const std::string& spelling : spellings(codeset)) {
      if (std::optional<terminal_charset> cs = by_iconv(spelling.c_str())) return *cs;
    }
  }
  return utf8();
}

// iconv knows "KOI8-R" and "KOI8R" but not "KOI8_R": the name as given, then with '-' for '_',
// then without either.
std::array<std::string, 3> terminal_charset::spellings(std::string_view codeset) {
  std::string as_given(codeset);
  std::string dashed = as_given;
  std::replace(dashed.begin(), dashed.end(), '_', '-');
  return {as_given, dashed, canonical(codeset)};
}

bool terminal_charset::known(std::string_view codeset) {
  std::string name = canonical(codeset);
  if (name == "UTF8" || is_cp866(name)) return true;
  if (codeset.empty()) return false;
  for (const std::string& spelling : spellings(codeset)) {
    if (system_converts_to(spelling.c_str())) return true;
  }
  return false;
}

void terminal_charset::encode(std::string_view cp866_text, std::string& out) const {
  for (char c : cp866_text) {
    std::string_view f = form(static_cast<std::uint8_t>(c));
    if (f.empty()) {
      out += '?';
    } else {
      out += f;
    }
  }
}

input_decoder::match input_decoder::look_up(std::uint8_t& ch) const noexcept {
  bool prefix = false;
  for (unsigned c = 128; c < 256; ++c) {
    std::string_view f = charset_->form(static_cast<std::uint8_t>(c));
    if (f.size() < size_ || f.compare(0, size_, pending_.data(), size_) != 0) continue;
    if (f.size() == size_) {
      ch = static_cast<std::uint8_t>(c);
      return match::whole;
    }
    prefix = true;
  }
  return prefix ? match::prefix : match::none;
}

std::optional<std::uint8_t> input_decoder::feed(std::uint8_t byte) noexcept {
  if (size_ == pending_.size()) reset();
  pending_[size_++] = static_cast<char>(byte);
  // A completed form always ends with the byte just fed, so at most one character comes out;
  // bytes that can begin no form are dropped from the front until the rest can.
  while (size_ != 0) {
    std::uint8_t ch = 0;
    switch (look_up(ch)) {
      case match::whole:
        size_ = 0;
        return ch;
      case match::prefix:
        return std::nullopt;
      case match::none:
        std::memmove(pending_.data(), pending_.data() + 1, --size_);
        break;
    }
  }
  return std::nullopt;
}

}  // namespace console_io
