# The zip for Windows users: the five programs, unstripped so that addr2line can name the line
# of a run-time error's place, and a read-me, in one folder:
#   cpack --preset windows        console-io-1.0.0-win64.zip
install(TARGETS ${CONSOLE_IO_PROGRAMS}
  RUNTIME DESTINATION . COMPONENT programs)
# Notepad and every other Windows editor reads CR LF.
configure_file(${CMAKE_CURRENT_LIST_DIR}/README.txt ${PROJECT_BINARY_DIR}/README.txt @ONLY
  NEWLINE_STYLE CRLF)
install(FILES ${PROJECT_BINARY_DIR}/README.txt DESTINATION . COMPONENT programs)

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
