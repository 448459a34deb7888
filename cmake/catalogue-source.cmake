# A catalogue (.mo) as a C++ source, for the systems whose C library has no gettext: the bytes
# of MO as the array NAME, its size as NAME_size.
#   cmake -DMO=ru.mo -DNAME=russian_catalogue -DOUTPUT=catalogue.cpp -P catalogue-source.cmake
file(READ ${MO} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Sixteen bytes a line.
string(REGEX REPLACE "((0x..,){16})" "\\1\n    " bytes "${bytes}")
file(WRITE ${OUTPUT} "// Made by cmake/catalogue-source.cmake from ${NAME}'s catalogue.
#include <cstddef>

namespace console_io::detail {

extern const unsigned char ${NAME}[];
extern const std::size_t ${NAME}_size;
alignas(4) const unsigned char ${NAME}[] = {
    ${bytes}};
const std::size_t ${NAME}_size = ${size};

}  // namespace console_io::detail
")
