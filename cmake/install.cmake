# Installation, the CMake package of the library, its pkg-config file and the Debian package.
#
#   bin/                          the five programs and plot_run
#   lib/libconsole_io_core.a      the number core (console_io::core)
#   lib/libconsole_io_synthesis.a the synthesis on every core, on top of it (console_io::synthesis)
#   lib/libconsole_io_console.a   the console on top of it (console_io::console)
#   include/console_io/*.hpp      the public headers of all three (detail/: parts of them)
#   lib/cmake/console_io/         console_io-config.cmake, -config-version.cmake, -targets*.cmake
#   lib/pkgconfig/                console_io_core.pc, console_io_synthesis.pc,
#                                 console_io_console.pc and console_io.pc, the whole
#   share/locale/*/LC_MESSAGES/   the catalogues of the messages (console_io.mo)
#   share/man/man1, man3          the manual pages
#   share/doc/console-io/         the read-me
#
# The Debian packages are described in package.cmake.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(CONSOLE_IO_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/console_io)

install(TARGETS ${CONSOLE_IO_PROGRAMS} ${CONSOLE_IO_TOOLS}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
# Each program finds them from its own folder (cmake/messages.cmake).
foreach(catalogue IN LISTS CONSOLE_IO_CATALOGUES)
  file(RELATIVE_PATH place ${CONSOLE_IO_LOCALE_DIR} ${catalogue})
  get_filename_component(place ${place} DIRECTORY)
  install(FILES ${catalogue} DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/${place} COMPONENT programs)
endforeach()

install(TARGETS console_io_core console_io_synthesis console_io_console console_io
  EXPORT console_io-targets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
# Every layer's headers go to the one include/console_io, as <console_io/real48.hpp> and so on.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/console_io/core/include/console_io
                  ${PROJECT_SOURCE_DIR}/console_io/synthesis/include/console_io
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
foreach(pc IN ITEMS console_io_core console_io_synthesis console_io_console console_io)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/${pc}.pc.in ${PROJECT_BINARY_DIR}/${pc}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/${pc}.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/man.cmake)
install(FILES ${CONSOLE_IO_MAN1} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT programs)
install(FILES ${CONSOLE_IO_MAN3} DESTINATION ${CMAKE_INSTALL_MANDIR}/man3 COMPONENT development)
install(FILES ${PROJECT_SOURCE_DIR}/README.md
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/console-io COMPONENT programs)

# The Debian packages.
include(${CMAKE_CURRENT_LIST_DIR}/package.cmake)
