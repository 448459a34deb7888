#include "plot_run/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "console_io/file_writer.hpp"
#include "console_io/messages.hpp"

using console_io::N_;

namespace plot {

namespace {

constexpr std::size_t buffer_size = 1 << 16;

std::string shown_name(const std::string& path) {
  return path == "-" ? console_io::message(N_("the standard output")) : console_io::quoted(path);
}

std::string folder_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string leaf_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The console's writer: it waits where the descriptor would block, and tells a pipe without a
// reader apart from a failure.
bool write_all(int fd, std::string_view bytes, int& error, bool& reader_gone) noexcept {
  const console_io::write_outcome written = console_io::write_whole(fd, bytes);
  if (written.end == console_io::write_end::done) return true;
  error = written.error;
  reader_gone = written.end == console_io::write_end::reader_gone;
  return false;
}

// An unnamed file in `folder`, or a named one (its name in `name`) where the file system makes
// no unnamed ones; -1 with errno.
int temporary_in(const std::string& folder, const std::string& leaf, std::string& name) {
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  std::string pattern = folder + "/." + leaf + ".XXXXXX";
  fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd >= 0) name = pattern;
  return fd;
}

// How a name is written. A name that is the standard output itself (/dev/stdout on a file)
// follows the output, as "-" does; a device or a pipe is written in place; a regular file (or a
// new one) is replaced, at the end of its symbolic links, so that a link stays a link.
struct destination {
  enum { standard_output, in_place, replaced } how = replaced;
  std::string target;  // the file replaced: the path with its links resolved
};

destination destination_of(const std::string& path) {
  if (path == "-") return {destination::standard_output, path};
  struct stat st {
  }, out{};
  if (::stat(path.c_str(), &st) != 0) return {destination::replaced, path};
  if (::fstat(STDOUT_FILENO, &out) == 0 && st.st_dev == out.st_dev && st.st_ino == out.st_ino) {
    return {destination::standard_output, path};
  }
  if (!S_ISREG(st.st_mode)) return {destination::in_place, path};
  std::array<char, PATH_MAX> real{};
  if (::realpath(path.c_str(), real.data()) == nullptr) return {destination::replaced, path};
  return {destination::replaced, real.data()};
}

}  // namespace

std::string check_writable(const std::string& given) {
  const destination d = destination_of(given);
  if (d.how == destination::standard_output) return {};
  const std::string& path = d.target;
  if (path == "-") return {};
  const std::string shown = console_io::quoted(given);
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode))
      return console_io::message(N_("cannot write {}: it is a folder"), {shown});
    if (::access(path.c_str(), W_OK) != 0)
      return console_io::message(N_("cannot write {}:"), errno, {shown});
    if (!S_ISREG(st.st_mode)) return {};  // a device or a pipe, written in place
  } else if (errno != ENOENT && errno != ENOTDIR) {
    return console_io::message(N_("cannot write {}:"), errno, {shown});
  }
  const std::string folder = folder_of(path);
  const std::string shown_folder = console_io::quoted(folder);
  if (::stat(folder.c_str(), &st) != 0) {
    return console_io::message(N_("cannot write {}: no folder {}:"), errno, {shown, shown_folder});
  }
  if (!S_ISDIR(st.st_mode)) {
    return console_io::message(N_("cannot write {}: {} is not a folder"), {shown, shown_folder});
  }
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    return console_io::message(N_("cannot write {}: the folder {} may not be written:"), errno,
                               {shown, shown_folder});
  }
  return {};
}

bool output_file::open(const std::string& path, std::string& message) {
  discard();
  path_ = path;
  shown_ = shown_name(path);
  error_ = 0;
  buffer_.clear();
  if (std::string why = check_writable(path); !why.empty()) {
    message = why;
    return false;
  }
  const destination d = destination_of(path);
  in_place_ = d.how != destination::replaced;
  path_ = d.how == destination::standard_output ? std::string("-") : d.target;
  std::string folder = folder_of(path_);
  std::string leaf = leaf_of(path_);
  if (in_place_) {
    const char* tmp = std::getenv("TMPDIR");
    folder = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    leaf = "console_io";
  }
  fd_ = temporary_in(folder, leaf, temp_name_);
  if (fd_ < 0) {
    message = console_io::message(N_("cannot write {}:"), errno, {shown_});
    return false;
  }
  unnamed_ = temp_name_.empty();
  if (in_place_ && !unnamed_) {
    // Only a file of our own: nobody needs its name.
    ::unlink(temp_name_.c_str());
    temp_name_.clear();
  }
  buffer_.reserve(buffer_size);
  return true;
}

bool output_file::flush() noexcept {
  if (error_ == 0 && !buffer_.empty() && !write_all(fd_, buffer_, error_, reader_gone_)) {
    // What could not be written is dropped: the file will not be committed.
  }
  buffer_.clear();
  return error_ == 0;
}

void output_file::write(std::string_view bytes) noexcept {
  if (fd_ < 0 || error_ != 0) return;
  if (buffer_.size() + bytes.size() > buffer_size) flush();
  if (bytes.size() >= buffer_size) {
    write_all(fd_, bytes, error_, reader_gone_);
  } else {
    buffer_.append(bytes);
  }
}

bool output_file::commit(std::string& message) {
  if (fd_ < 0) {
    message = console_io::message(N_("cannot write {}: it was never opened"), {shown_});
    return false;
  }
  auto failed = [&](int error) {
    message = console_io::message(N_("cannot write {}:"), error, {shown_});
    discard();
    return false;
  };
  if (!flush()) return failed(error_);
  if (in_place_) {
    int target = path_ == "-" ? STDOUT_FILENO : ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
    if (target < 0) return failed(errno);
    int error = 0;
    std::array<char, buffer_size> chunk{};
    bool ok = ::lseek(fd_, 0, SEEK_SET) == 0;
    if (!ok) error = errno;
    while (ok) {
      ssize_t n = ::read(fd_, chunk.data(), chunk.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        error = errno;
        ok = false;
      }
      if (n <= 0) break;
      ok = write_all(target, {chunk.data(), static_cast<std::size_t>(n)}, error, reader_gone_);
    }
    if (target != STDOUT_FILENO && ::close(target) != 0 && ok) {
      error = errno;
      ok = false;
    }
    if (!ok) return failed(error);
    discard();
    return true;
  }
  // A file replaced keeps its permissions.
  struct stat st {};
  if (::stat(path_.c_str(), &st) == 0) ::fchmod(fd_, st.st_mode & 07777);
  if (unnamed_) {
    // The unnamed file gets a name of its own beside the target, and that name then replaces
    // the target in one step.
    std::string proc = "/proc/self/fd/" + std::to_string(fd_);
    std::string name;
    for (int attempt = 0;; ++attempt) {
      name = folder_of(path_) + "/." + leaf_of(path_) + "." + std::to_string(::getpid()) + "." +
             std::to_string(attempt);
      if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) break;
      if (errno != EEXIST || attempt > 100) return failed(errno);
    }
    temp_name_ = name;
  }
  if (::close(fd_) != 0) {
    fd_ = -1;
    return failed(errno);
  }
  fd_ = -1;
  if (::rename(temp_name_.c_str(), path_.c_str()) != 0) return failed(errno);
  temp_name_.clear();
  return true;
}

void output_file::discard() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_name_.empty()) ::unlink(temp_name_.c_str());
  temp_name_.clear();
  buffer_.clear();
}

bool on_path(std::string_view name) {
  const char* path = std::getenv("PATH");
  std::string_view dirs = path != nullptr ? path : "/usr/bin:/bin";
  for (;;) {
    std::size_t colon = dirs.find(':');
    // An empty entry is the current folder.
    std::string_view dir = colon == 0 ? std::string_view(".") : dirs.substr(0, colon);
    std::string candidate;
    candidate.reserve(dir.size() + 1 + name.size());
    candidate.append(dir).append(1, '/').append(name);
    struct stat st {};
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0) {
      return true;
    }
    if (colon == std::string_view::npos) return false;
    dirs.remove_prefix(colon + 1);
  }
}

std::string find_suite_program(std::string_view name) {
  std::array<char, 4096> self{};
  ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
  if (n > 0) {
    std::string beside =
        folder_of(std::string(self.data(), static_cast<std::size_t>(n))) + "/" + std::string(name);
    if (::access(beside.c_str(), X_OK) == 0) return beside;
  }
  if (on_path(name)) return std::string(name);
  return {};
}

}  // namespace plot
