// What the messages of ours (usage errors, the errors of writes and files, the notices of the
// console) share, besides the programs' own dialogue and reports.
#pragma once

#include <string>
#include <string_view>

namespace console_io {

// `word` as a message quotes it: between apostrophes, its control characters (DEL included)
// shown as "?", so that a word of a command line or a path cannot act on the terminal.
std::string quoted(std::string_view word);

}  // namespace console_io
