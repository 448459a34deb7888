// The messages of ours, besides the programs' own dialogue and reports: usage and --help, the
// errors of writes and files, the notices of the console. They are written in English where
// they are used and shown in the language of the user's messages: Russian where the locale is
// Russian (LC_ALL, LC_MESSAGES, LANG), English otherwise.
#pragma once

#include <string>
#include <string_view>

namespace console_io {

// The text of an English message in the user's language, as UTF-8. Valid to the end of the
// program.
const char* translated(const char* english) noexcept;

// `word` as a message quotes it: between apostrophes, its control characters (DEL included)
// shown as "?", so that a word of a command line or a path cannot act on the terminal.
std::string quoted(std::string_view word);

}  // namespace console_io
