// The place of a code address in the web build. A WebAssembly program is one module, loaded
// whole, with no segments and no load bias: the code addresses it sees (return addresses through
// the offset converter, a trap's frame) are already byte offsets into the module. Its C library
// declares dl_iterate_phdr but has none, so this one reports no object, and place_of() keeps the
// address itself as the offset.
#include <link.h>

#include <cstddef>

extern "C" int dl_iterate_phdr(int (*)(dl_phdr_info*, std::size_t, void*), void*) {
  return 0;
}
