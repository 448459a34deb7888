// The whole input path: bytes as a pipe or a terminal delivers them, the key decoder, the line
// editor and the reads of numbers. Over any bytes and any way of cutting them into reads:
//  - the reads end: a run of reads and line ends uses up every byte and meets the end;
//  - no line holds more than 126 typed characters, on the screen or in the input line;
//  - the echo is a function of the keys: the same bytes, cut into reads of one byte or all in
//    one, echo the same and read the same values;
//  - what is echoed in UTF-8 is valid UTF-8, an invalid typed byte never reaching the screen;
//  - read_int leaves 106 pending exactly when its token breaks the reference grammar (and
//    gives the reference value otherwise), read_real exactly when parse_real rejects its token.
#include <algorithm>
#include <cstring>
#include <vector>

#include "console_detail.hpp"
#include "console_io/console.hpp"
#include "console_io/number_syntax.hpp"
#include "fuzz_support.hpp"
#include "memory_host.hpp"

using namespace console_io;
using namespace fuzz_support;

namespace {

// What the program side saw: every read's kind, value and error, and the screen.
struct transcript {
  std::vector<std::int64_t> events;
  std::string shown;
  bool operator==(const transcript&) const = default;
};

// The operations a program performs, two bits each, cycling: a number and its line end (as
// every prompt of the programs reads), the final wait, or two numbers on one line.
enum op { int_line = 0, real_line = 1, line_end = 2, int_only = 3 };

bool valid_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    const std::size_t n = c < 0x80         ? 1
                          : (c >> 5) == 6  ? 2
                          : (c >> 4) == 14 ? 3
                          : (c >> 3) == 30 ? 4
                                           : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t j = 1; j < n; ++j)
      if ((static_cast<unsigned char>(s[i + j]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

// The screen: "\b" steps back, CR returns, LF starts a new line, anything else takes a column
// (a UTF-8 character one column however many bytes it has). No line may pass 126 columns.
void check_screen(std::string_view shown, bool utf8, const std::string& origin) {
  std::size_t column = 0, widest = 0;
  for (char ch : shown) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\b') {
      if (column > 0) --column;
    } else if (c == '\r' || c == '\n') {
      column = 0;
    } else if (!utf8 || (c & 0xC0) != 0x80) {
      widest = std::max(widest, ++column);
    }
  }
  FUZZ_EXPECT(widest <= 126, origin + ": a screen line of " + std::to_string(widest));
}

transcript run(std::string_view keys, std::size_t chunk, bool pauses, bool utf8, std::uint16_t ops,
               const std::string& origin) {
  // The shared host in memory, the keys cut into reads of `chunk` bytes, with or without a pause
  // in front of each read that waits.
  const terminal_charset cs = utf8 ? terminal_charset::utf8() : terminal_charset::cp866();
  testing_support::memory_host host(keys, cs), twin(keys, cs);
  for (testing_support::memory_host* h : {&host, &twin}) {
    h->set_read_size(chunk);
    h->set_pause_before_waiting_reads(pauses);
  }
  detail::use_console_host(&host);
  console& c = detail::active_console();
  line_reader& r = c.reader();
  // The twin console reads the raw tokens that the public reads convert.
  console direct(twin);
  line_reader& d = direct.reader();

  transcript t;
  // Every line but the last ends at an Enter byte. A number with its line end, or a line end
  // alone, uses up a line at the least; a number alone a token, and a line of 126 characters
  // holds at most 63 of them.
  const auto enters = static_cast<std::size_t>(std::count(keys.begin(), keys.end(), '\r') +
                                               std::count(keys.begin(), keys.end(), '\n'));
  const std::size_t bound = 66 * (enters + 2);
  std::size_t step = 0;
  for (; step < bound && !(host.ended() && r.unread().empty()); ++step) {
    const auto kind = static_cast<op>(ops >> (2 * (step % 8)) & 3);
    std::uint16_t error = 0;
    if (kind == line_end) {
      read_line_end();
      d.read_line_end();
      t.events.push_back(-1);
    } else if (kind == real_line) {
      const real48 got = read_real();
      const std::string_view token = d.read_token(real_token_limit);
      error = r.pending_io_error();
      auto who = [&] { return origin + " token \"" + printable(token) + "\""; };
      FUZZ_EXPECT(token.size() <= real_token_limit, who());
      const std::optional<real48> want = token.empty() ? real48{} : parse_real(token);
      FUZZ_EXPECT((error == error_malformed_number) == !want,
                  who() + ": pending " + std::to_string(error));
      FUZZ_EXPECT(got.bytes() == want.value_or(real48{}).bytes(),
                  who() + ": read " + describe(got));
      t.events.push_back(static_cast<std::int64_t>(got.word()));
    } else {
      const std::int32_t got = read_int();
      const std::string_view token = d.read_token(int_token_limit);
      error = r.pending_io_error();
      auto who = [&] { return origin + " token \"" + printable(token) + "\""; };
      FUZZ_EXPECT(token.size() <= int_token_limit, who());
      for (char ch : token) FUZZ_EXPECT(static_cast<unsigned char>(ch) > 32, who());
      const std::optional<std::int32_t> want =
          token.empty() ? std::optional<std::int32_t>(0) : reference_int(token);
      FUZZ_EXPECT((error == error_malformed_number) == !want,
                  who() + ": pending " + std::to_string(error));
      FUZZ_EXPECT(got == want.value_or(0), who() + ": read " + std::to_string(got));
      t.events.push_back(got);
    }
    t.events.push_back(error);
    // After a malformed number the program's own line end does nothing, and io_check ends it;
    // here the error is taken back so that the rest of the bytes are read too.
    if (kind != line_end && kind != int_only) {
      read_line_end();
      if (error == 0) d.read_line_end();
    }
    r.set_pending_io_error(0);
    FUZZ_EXPECT(r.unread().size() <= 128 && d.unread() == r.unread(),
                origin + ": unread \"" + printable(r.unread()) + "\" against \"" +
                    printable(d.unread()) + "\"");
  }
  FUZZ_EXPECT(step < bound,
              origin + ": the reads did not meet the end in " + std::to_string(bound));
  FUZZ_EXPECT(host.used_up(), origin + ": bytes left unread at the end");
  // At the end every read gives nothing, at once.
  const long reads = host.reads;
  FUZZ_EXPECT(read_int() == 0 && r.pending_io_error() == 0, origin + ": a read after the end");
  FUZZ_EXPECT(host.reads - reads <= 1, origin + ": reads after the end keep waiting");

  c.close();
  direct.close();
  FUZZ_EXPECT(host.shown == twin.shown, origin + ": the two consoles echo differently");
  if (utf8) FUZZ_EXPECT(valid_utf8(host.shown), origin + ": invalid UTF-8 shown");
  check_screen(host.shown, utf8, origin);
  t.shown = std::move(host.shown);
  detail::use_console_host(nullptr);
  return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Three bytes of plan: how the bytes are cut into reads, pauses, the character set, the
  // operations; the rest is what the keyboard or the pipe delivers.
  if (size < 3) return 0;
  const std::size_t chunk = data[0] & 0x3F ? data[0] & 0x3F : 256;
  const bool pauses = data[0] & 0x40;
  const bool utf8 = data[0] & 0x80;
  const auto ops = static_cast<std::uint16_t>(data[1] | data[2] << 8);
  const std::string_view keys(reinterpret_cast<const char*>(data + 3), size - 3);
  const std::string origin = "keys \"" + printable(keys) + "\" chunk " + std::to_string(chunk) +
                             (pauses ? " pauses" : "") + (utf8 ? " utf8" : " cp866");

  const transcript first = run(keys, chunk, pauses, utf8, ops, origin);
  FUZZ_EXPECT(run(keys, chunk, pauses, utf8, ops, origin) == first, origin + ": not repeatable");
  if (!pauses) {
    // Without pauses the cut of the bytes into reads must not matter.
    FUZZ_EXPECT(run(keys, 1, false, utf8, ops, origin) == first, origin + ": one byte per read");
    FUZZ_EXPECT(run(keys, 256, false, utf8, ops, origin) == first, origin + ": all in one read");
  }
  return 0;
}
