# Building for Windows with MinGW-w64, cross-built here (cmake/mingw-w64.cmake) or natively.
# Included before the targets are made, so that its options reach them all.

# Static: a program runs from any folder (or straight out of the zip) with no MinGW run-time
# DLLs beside it, and wine finds nothing to load either.
add_link_options(-static)
# A run-time error's place is the address of the failing call in the image as linked, which the
# image's own debug information uses (see console_io/core/src/windows/image_place.cpp). The
# default base of a 64-bit image, 0x140000000, would not fit the 32 bits of "ssss:oooo"; this one
# does. The loader may still put the image anywhere: the place does not depend on where.
add_link_options(-Wl,--image-base=0x400000)

# The tests of a cross build run under wine, in a prefix of the build tree's own.
if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  # Debian installs the 64-bit loader outside PATH, in the wine package's library folder.
  find_program(CONSOLE_IO_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
  find_program(CONSOLE_IO_WINE64 NAMES wine64)
  find_program(CONSOLE_IO_WINESERVER NAMES wineserver PATHS /usr/lib/wine NO_DEFAULT_PATH)
  find_program(CONSOLE_IO_WINESERVER NAMES wineserver)
  if(CONSOLE_IO_WINE64 AND CONSOLE_IO_WINESERVER)
    set(CONSOLE_IO_WINEPREFIX ${PROJECT_BINARY_DIR}/wineprefix)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/windows/wine-run.in ${PROJECT_BINARY_DIR}/wine-run
      @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
      WORLD_READ WORLD_EXECUTE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_BINARY_DIR}/wine-run)
    set(CONSOLE_IO_WINE_RUN ${PROJECT_BINARY_DIR}/wine-run)
  elseif(NOT DEFINED BUILD_TESTING OR BUILD_TESTING)
    message(FATAL_ERROR "wine64 and wineserver are needed to run the tests of a cross build "
      "(packages wine and wine64, which scripts/setup installs); or configure with "
      "-DBUILD_TESTING=OFF")
  endif()
endif()
