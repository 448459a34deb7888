// real48_dump FILE: the real48 values held in FILE, six raw bytes each, one line per value in
// the two forms that the suite's programs print most: the scientific form of width 17 and the
// fixed form 9:5.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "console_io/number_text.hpp"
#include "console_io/real48.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  std::FILE* in = std::fopen(argv[1], "rb");
  if (in == nullptr) {
    std::fprintf(stderr, "%s: %s: %s\n", argv[0], argv[1], std::strerror(errno));
    return 1;
  }
  console_io::real48::bytes_type b{};
  std::size_t got = 0;
  long count = 0;
  while ((got = std::fread(b.data(), 1, b.size(), in)) == b.size()) {
    console_io::real48 x = console_io::real48::from_bytes(b);
    std::printf("%s %s\n", console_io::write_real_text(x, 17, -1).c_str(),
                console_io::write_real_text(x, 9, 5).c_str());
    ++count;
  }
  bool failed = std::ferror(in) != 0;
  std::fclose(in);
  if (failed) {
    std::fprintf(stderr, "%s: %s: read error\n", argv[0], argv[1]);
    return 1;
  }
  if (got != 0) {
    std::fprintf(stderr, "%s: %s: %zu bytes left over after %ld values\n", argv[0], argv[1], got,
                 count);
    return 1;
  }
  return 0;
}
