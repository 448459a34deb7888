// What the messages of ours (usage errors, --help, the errors of writes and files, the notices of
// the console, plot_run) share, besides the programs' own dialogue and reports, which stay as
// they are in every language.
//
// Each message is written in English in the code and looked up in the user's language: through
// GNU gettext (the catalogues of the domain "console_io", from po/) where the C library has it,
// from the same catalogues built into the program elsewhere.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace console_io {

// `word` as a message quotes it: between apostrophes, its control characters (DEL included)
// shown as "?", so that a word of a command line or a path cannot act on the terminal.
std::string quoted(std::string_view word);

// The languages our messages come in.
enum class message_language { english, russian };

// The language of a user whose environment holds these values (nullptr or "": unset), by GNU
// gettext's rule, whether or not the locale is installed here: the first set of LC_ALL,
// LC_MESSAGES and LANG names the locale; none, "C" or "POSIX" is English. Otherwise the
// entries of LANGUAGE ("ru:en") are tried in order, the first one of a language we have a
// catalogue for deciding, and then the locale's own language: Russian for "ru...", else English.
message_language language_of(const char* lc_all, const char* lc_messages, const char* lang,
                             const char* language_list) noexcept;

// The user's language, from this process's environment (on Windows, LANG or else the language
// of the user interface).
message_language user_language() noexcept;

// A message in the user's language, in CP866: `english` is its text in English and the key of
// its translation. Valid to the end of the program.
const char* tr(const char* english) noexcept;

// Marks a message's English text where it is written down and translated later (tr(text)),
// for the catalogues' template.
constexpr const char* N_(const char* english) noexcept {
  return english;
}

// The text of a system error (errno) in the user's language, in CP866.
std::string error_text(int error);

// A message ready for the standard error: `cp866` encoded to the terminal's character set, each
// "{}" in it replaced, in order, by the next of `words` as they are (their bytes are the
// terminal's already: paths, the words of the command line).
std::string in_terminal_set(std::string_view cp866, std::initializer_list<std::string_view> words);

// in_terminal_set of the message whose English text is `english`, in the user's language.
std::string message(const char* english, std::initializer_list<std::string_view> words = {});
// The same followed by a blank and the text of the system error `error`.
std::string message(const char* english, int error,
                    std::initializer_list<std::string_view> words = {});

}  // namespace console_io
