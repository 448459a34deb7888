# Installation, the CMake package of the library, its pkg-config file and the Debian package.
#
#   bin/                          the five programs
#   lib/libconsole_io_core.a      the number core (console_io::core)
#   lib/libconsole_io_console.a   the console on top of it (console_io::console)
#   include/console_io/*.hpp      the public headers of both
#   lib/cmake/console_io/         console_io-config.cmake, -config-version.cmake, -targets*.cmake
#   lib/pkgconfig/                console_io_core.pc, console_io_console.pc and console_io.pc,
#                                 the whole
#   share/man/man1, man3          the manual pages
#   share/doc/console-io/         the read-me
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(CONSOLE_IO_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/console_io)

install(TARGETS fft_demo pulse_harmonics sampled_spectrum series_synth series_synth_phase
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)

install(TARGETS console_io_core console_io_console console_io EXPORT console_io-targets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
# Both layers' headers go to the one include/console_io, as <console_io/real48.hpp> and so on.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/console_io/core/include/console_io
                  ${PROJECT_SOURCE_DIR}/console_io/console/include/console_io
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development
  FILES_MATCHING PATTERN "*.hpp")

install(EXPORT console_io-targets
  NAMESPACE console_io::
  DESTINATION ${CONSOLE_IO_CMAKE_DIR} COMPONENT development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/console_io-config.cmake.in
  ${PROJECT_BINARY_DIR}/console_io-config.cmake
  INSTALL_DESTINATION ${CONSOLE_IO_CMAKE_DIR})
# A consumer written for 1.x keeps working with every later 1.y; 2.0 may break it.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/console_io-config-version.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/console_io-config.cmake
              ${PROJECT_BINARY_DIR}/console_io-config-version.cmake
  DESTINATION ${CONSOLE_IO_CMAKE_DIR} COMPONENT development)

# pkg-config: the paths are relative to ${pcfiledir}, so the installed tree can be moved.
file(RELATIVE_PATH CONSOLE_IO_PC_TO_PREFIX
  ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" CONSOLE_IO_PC_TO_PREFIX "${CONSOLE_IO_PC_TO_PREFIX}")
set(CONSOLE_IO_PC_LIBS "")
foreach(lib IN LISTS CMAKE_DL_LIBS)
  string(APPEND CONSOLE_IO_PC_LIBS " -l${lib}")
endforeach()
# The core's synthesis runs on threads.
string(APPEND CONSOLE_IO_PC_LIBS " -pthread")
foreach(pc IN ITEMS console_io_core console_io_console console_io)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/${pc}.pc.in ${PROJECT_BINARY_DIR}/${pc}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/${pc}.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)
endforeach()

file(GLOB CONSOLE_IO_MAN1 CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/man/*.1)
file(GLOB CONSOLE_IO_MAN3 CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/man/*.3)
install(FILES ${CONSOLE_IO_MAN1} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT programs)
install(FILES ${CONSOLE_IO_MAN3} DESTINATION ${CMAKE_INSTALL_MANDIR}/man3 COMPONENT development)
install(FILES ${PROJECT_SOURCE_DIR}/README.md
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/console-io COMPONENT programs)

# One Debian package holds the programs and the library with its headers: the library is small,
# static and only of use to someone who builds against it, and a second package for it would be
# one more thing to keep in step for no gain.
set(CPACK_PACKAGE_NAME console-io)
set(CONSOLE_IO_PACKAGE_MAINTAINER "console_io developers <console-io@localhost>"
  CACHE STRING "Maintainer field of the Debian package: a name and an address")
set(CPACK_PACKAGE_VENDOR "console_io developers")
set(CPACK_PACKAGE_CONTACT "${CONSOLE_IO_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "console programs for the study of signal spectra, with their real48 library")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Five text-mode console programs that talk Russian: fft_demo (fast Fourier"
  "transform of a test pulse), pulse_harmonics (harmonics of a periodic pulse"
  "sequence), sampled_spectrum (spectrum of a sampled pulse under three"
  "interpolations), series_synth and series_synth_phase (synthesis of a signal"
  "from its Fourier series). Every program computes in real48, a six-byte"
  "software floating type defined to the bit, so every digit it prints is fixed."
  ""
  "The package also holds console_io, the static library linked into each"
  "program, with its C++20 headers, its CMake package and its pkg-config file.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY ${CPACK_PACKAGE_NAME})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
# The run-time dependencies (libc, libstdc++, libgcc) are read from the programs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_DEB_COMPONENT_INSTALL OFF)
# A package installs into /usr, whatever prefix the build was configured with.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_VERBATIM_VARIABLES ON)
include(CPack)
