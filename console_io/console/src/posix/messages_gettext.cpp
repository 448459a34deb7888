// Our messages through GNU gettext, from the catalogues installed beside the programs:
// <bin>/../share/locale/LANGUAGE/LC_MESSAGES/console_io.mo, found from the executable itself,
// so that the build tree (where the tests run) and an installed tree, wherever it was moved,
// each use their own.
#include <libintl.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console_io/messages.hpp"

#ifndef CONSOLE_IO_LOCALE_FROM_BIN
#error "CONSOLE_IO_LOCALE_FROM_BIN names the catalogues' folder relative to the programs' own"
#endif

namespace console_io {
namespace {

constexpr const char* domain = "console_io";

// The folder of the catalogues, from the folder of the running executable.
std::string catalogue_folder() {
  std::string path(4096, '\0');
  ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= path.size()) return {};
  path.resize(static_cast<std::size_t>(n));
  return path.substr(0, path.rfind('/') + 1) + CONSOLE_IO_LOCALE_FROM_BIN;
}

// gettext itself takes the language from the locale of messages, and translates nothing while
// that is "C", as it is when the user's locale is not installed here (a fresh system has only C
// and C.UTF-8). So the language is decided from the locale's name (language_of), LC_MESSAGES
// is set to C.UTF-8, which every system has, and LANGUAGE names the language decided: a
// variable the children (plot_run, gnuplot) inherit, where it means what it means here. The
// translations come in CP866, the console's own set, as do the C library's texts of errors.
bool open_catalogues() {
  const char* code = user_language() == message_language::russian ? "ru" : "en";
  if (std::setlocale(LC_MESSAGES, "C.UTF-8") == nullptr) return false;
  ::setenv("LANGUAGE", code, 1);
  // A program built elsewhere against the installed library finds none beside it, and gettext
  // looks in the system's folder then.
  std::string folder = catalogue_folder();
  std::string own = folder + "/" + code + "/LC_MESSAGES/" + domain + ".mo";
  if (!folder.empty() && ::access(own.c_str(), R_OK) == 0) bindtextdomain(domain, folder.c_str());
  bind_textdomain_codeset(domain, "CP866");
  bind_textdomain_codeset("libc", "CP866");
  return true;
}

bool catalogues_open() {
  static const bool open = open_catalogues();
  return open;
}

}  // namespace

message_language user_language() noexcept {
  static const message_language language =
      language_of(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"),
                  std::getenv("LANGUAGE"));
  return language;
}

const char* tr(const char* english) noexcept {
  return catalogues_open() ? dgettext(domain, english) : english;
}

std::string error_text(int error) {
  catalogues_open();  // so that the C library's text comes in CP866
  int saved = errno;
  std::string text = std::strerror(error);
  errno = saved;
  return text;
}

}  // namespace console_io
