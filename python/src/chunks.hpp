// The element loops of the module, cut into chunks that run on the machine's threads.
#pragma once

#include <algorithm>
#include <cstddef>
#include <thread>
#include <vector>

#include "console_io/synthesis.hpp"

namespace console_io::python {

// The first failing element of a range: its index and its run-time error number; index -1 for
// none.
struct failure {
  std::ptrdiff_t index = -1;
  int code = 0;
};

// body(begin, end) for consecutive ranges that cover [0, n), each of at least `grain` elements,
// on as many threads as the synthesis uses (CONSOLE_IO_THREADS, or every hardware thread): below
// two grains the calling thread does it all, since starting a thread costs more than the work.
// Gives back the failure of the lowest index, so that the element an error names does not depend
// on the count of threads. body must not throw.
template <class Body>
failure in_chunks(std::ptrdiff_t n, std::ptrdiff_t grain, const Body& body) {
  const auto threads = static_cast<std::ptrdiff_t>(synthesis_threads());
  const std::ptrdiff_t chunks = std::min(threads, n / std::max<std::ptrdiff_t>(grain, 1));
  if (chunks <= 1) return body(std::ptrdiff_t{0}, n);
  const auto start = [&](std::ptrdiff_t c) { return n / chunks * c + std::min(c, n % chunks); };
  std::vector<failure> found(static_cast<std::size_t>(chunks));
  {
    std::vector<std::jthread> workers;
    workers.reserve(static_cast<std::size_t>(chunks - 1));
    for (std::ptrdiff_t c = 1; c < chunks; ++c)
      workers.emplace_back(
          [&, c] { found[static_cast<std::size_t>(c)] = body(start(c), start(c + 1)); });
    found[0] = body(std::ptrdiff_t{0}, start(1));
  }
  for (const failure& f : found)
    if (f.index >= 0) return f;
  return {};
}

}  // namespace console_io::python
