// The language of our messages from the variables of the environment, as GNU gettext takes them,
// and the words put into a message as they are.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_io/messages.hpp"

using namespace console_io;

TEST(MessageLanguage, TheLocaleOfMessagesAndLanguageAsGnuProgramsTakeThem) {
  constexpr message_language en = message_language::english;
  constexpr message_language ru = message_language::russian;
  struct row {
    const char* lc_all;
    const char* lc_messages;
    const char* lang;
    const char* language;
    message_language wanted;
  };
  const row rows[] = {
      {nullptr, nullptr, nullptr, nullptr, en},  // nothing set
      {nullptr, nullptr, "ru_RU.UTF-8", nullptr, ru},
      {nullptr, nullptr, "ru_RU.KOI8-R@euro", nullptr, ru},
      {nullptr, nullptr, "ru", nullptr, ru},
      {nullptr, nullptr, "rue_UA.UTF-8", nullptr, en},  // another language that begins so
      {nullptr, nullptr, "en_US.UTF-8", nullptr, en},
      {nullptr, nullptr, "C", nullptr, en},
      {nullptr, nullptr, "POSIX", "ru", en},  // LANGUAGE is not taken in the C locale
      {"C", nullptr, "ru_RU.UTF-8", "ru", en},
      {nullptr, nullptr, "C.UTF-8", "ru", ru},  // C.UTF-8 is not C
      {nullptr, "ru_RU.UTF-8", "en_US.UTF-8", nullptr, ru},
      {"en_US.UTF-8", "ru_RU.UTF-8", nullptr, nullptr, en},
      {"", "", "ru_RU.UTF-8", nullptr, ru},  // empty is unset
      {nullptr, nullptr, "en_US.UTF-8", "ru_RU:en", ru},
      {nullptr, nullptr, "ru_RU.UTF-8", "fr:de:en:ru", en},  // the first we have decides
      {nullptr, nullptr, "ru_RU.UTF-8", "fr:de", ru},        // none: the locale's own
      {nullptr, nullptr, "de_DE.UTF-8", "", en},
  };
  for (const row& r : rows) {
    auto shown = [](const char* v) {
      return v == nullptr ? std::string("unset") : '"' + std::string(v) + '"';
    };
    EXPECT_EQ(language_of(r.lc_all, r.lc_messages, r.lang, r.language), r.wanted)
        << "LC_ALL " << shown(r.lc_all) << " LC_MESSAGES " << shown(r.lc_messages) << " LANG "
        << shown(r.lang) << " LANGUAGE " << shown(r.language);
  }
}

TEST(MessageLanguage, WordsGoInAsTheyAreAndInOrder) {
  // A word's bytes are the terminal's already: one that looks like a place stays as it is.
  struct row {
    const char* text;
    std::vector<std::string> words;
    std::string wanted;
  };
  const row rows[] = {
      {"no places", {}, "no places"},
      {"{} and {}", {"a", "b"}, "a and b"},
      {"{}: {}", {"{}", "x"}, "{}: x"},
      {"{} {} {}", {"only"}, "only {} {}"},  // a place with no word stays
      {"{}", {"a", "extra"}, "a"},
  };
  for (const row& r : rows) {
    std::string shown;
    switch (r.words.size()) {
      case 0:
        shown = in_terminal_set(r.text, {});
        break;
      case 1:
        shown = in_terminal_set(r.text, {r.words[0]});
        break;
      default:
        shown = in_terminal_set(r.text, {r.words[0], r.words[1]});
        break;
    }
    EXPECT_EQ(shown, r.wanted) << r.text;
  }
}
