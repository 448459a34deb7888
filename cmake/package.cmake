# The Debian packages, made by CPack from the `package` preset (cmake --workflow --preset package):
#
#   console-io          the programs, stripped, their manual pages (gzip -9n), the library with its
#                       headers, CMake package and pkg-config file, and the Debian documents:
#                       /usr/share/doc/console-io/copyright and changelog.gz
#   console-io-dbgsym   the programs' debugging information, one file per program under
#                       /usr/lib/debug/.build-id/, named by the program's build ID
#
# The package is made from a configuration whose install prefix is /usr, so that GNUInstallDirs
# puts the library, its CMake package and console_io.pc under lib/<multiarch>/, where a cross
# build's pkg-config and find_package look for them. A `cmake --install` into any prefix stays
# as install.cmake lays it out, unstripped, with plain manual pages.
set(CONSOLE_IO_PACKAGE_MAINTAINER "console_io developers <console-io@example.org>"
  CACHE STRING "Maintainer field of the Debian packages: a name and an address")
set(CONSOLE_IO_COPYRIGHT_HOLDER "console_io developers"
  CACHE STRING "Copyright holder named in the Debian copyright file")

set(CPACK_PACKAGE_NAME console-io)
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
  "plot_run draws a run of any of them from its transcript, with gnuplot, and"
  "gives its numbers as CSV."
  ""
  "The package also holds console_io, the static library linked into each"
  "program, with its C++20 headers, its CMake package and its pkg-config file.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY ${CPACK_PACKAGE_NAME})
# One package holds the programs and the library with its headers: the library is small,
# static and only of use to someone who builds against it, and a second package for it would be
# one more thing to keep in step for no gain.
set(CPACK_DEB_COMPONENT_INSTALL OFF)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
# The run-time dependencies (libc, libstdc++, libgcc) are read from the programs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# plot_run draws its pictures with gnuplot; without it the CSV still works.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS gnuplot-nox)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
# The programs are stripped in the package and their debugging information goes into
# console-io-dbgsym, so that addr2line can still name the line of a run-time error's place.
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_STRIP_FILES OFF)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_VERBATIM_VARIABLES ON)

# The Debian documents, configured here and put into the staging tree by package-stage.cmake.
set(CONSOLE_IO_DEBIAN_DIR ${PROJECT_BINARY_DIR}/debian)
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/copyright.in
  ${CONSOLE_IO_DEBIAN_DIR}/copyright @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/changelog.in
  ${CONSOLE_IO_DEBIAN_DIR}/changelog @ONLY)
set(CPACK_CONSOLE_IO_DEBIAN_DIR ${CONSOLE_IO_DEBIAN_DIR})
set(CPACK_CONSOLE_IO_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_CONSOLE_IO_DOCDIR share/doc/${CPACK_PACKAGE_NAME})
set(CPACK_CONSOLE_IO_MANDIR ${CMAKE_INSTALL_MANDIR})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/package-config.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package-stage.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package-dbgsym.cmake)
include(CPack)
