# The zip for Windows users: the five programs, unstripped so that addr2line can name the line
# of a run-time error's place, and a read-me, in one folder:
#   cpack --preset windows        console-io-1.0.0-win64.zip
install(TARGETS ${CONSOLE_IO_PROGRAMS}
  RUNTIME DESTINATION . COMPONENT programs)
# Notepad and every other Windows editor reads CR LF.
configure_file(${CMAKE_CURRENT_LIST_DIR}/README.txt ${PROJECT_BINARY_DIR}/README.txt @ONLY
  NEWLINE_STYLE CRLF)
install(FILES ${PROJECT_BINARY_DIR}/README.txt DESTINATION . COMPONENT programs)
# The programs carry MinGW-w64's run-time, winpthreads among it, linked statically; its licence
# asks for its notice in the documentation of what ships it: Debian's copyright file of the
# package the programs are linked with.
# (On the build machine, not in the target's root, where a cross build looks for files.)
find_file(CONSOLE_IO_MINGW_COPYRIGHT copyright
  PATHS /usr/share/doc/mingw-w64-x86-64-dev NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT CONSOLE_IO_MINGW_COPYRIGHT)
  message(FATAL_ERROR "the licence notices of MinGW-w64's run-time are missing: "
    "/usr/share/doc/mingw-w64-x86-64-dev/copyright (package mingw-w64-x86-64-dev)")
endif()
configure_file(${CONSOLE_IO_MINGW_COPYRIGHT} ${PROJECT_BINARY_DIR}/LICENSE-mingw-w64.txt COPYONLY)
install(FILES ${PROJECT_BINARY_DIR}/LICENSE-mingw-w64.txt DESTINATION . COMPONENT programs)

set(CPACK_PACKAGE_NAME console-io)
set(CPACK_PACKAGE_VENDOR "console_io developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "console programs for the study of signal spectra, for Windows")
set(CPACK_SYSTEM_NAME win64)
set(CPACK_GENERATOR ZIP)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_VERBATIM_VARIABLES ON)
include(CPack)
