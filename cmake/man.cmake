# The manual pages of the programs and of plot_run, made when the build is configured: each is
# man/programs/NAME.1.in with its lines '.\" @include PART' replaced by man/shared/PART.roff,
# the sections the programs share, in which @PROGRAM@ stands for the page's program; a line
# @SUITE_PAGES@ stands for the other programs and tools of programs.json, for SEE ALSO. The
# library's page is man/console_io.3.in. In every page @VERSION@ is the suite's version.
#   CONSOLE_IO_MAN1  the pages made, PROJECT_BINARY_DIR/man/NAME.1
#   CONSOLE_IO_MAN3  the library's, PROJECT_BINARY_DIR/man/console_io.3
function(console_io_write_page source page output)
  string(REPLACE "@VERSION@" "${PROJECT_VERSION}" page "${page}")
  if(page MATCHES "@[A-Z_]+@")
    message(FATAL_ERROR "${source} holds ${CMAKE_MATCH_0}, which no part of the page names")
  endif()
  # Written only when it changed, so that a new configure rebuilds nothing.
  file(CONFIGURE OUTPUT ${output} CONTENT "${page}" @ONLY)
endfunction()

set(CONSOLE_IO_MAN3 ${PROJECT_BINARY_DIR}/man/console_io.3)
set(source ${PROJECT_SOURCE_DIR}/man/console_io.3.in)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
file(READ ${source} page)
console_io_write_page(${source} "${page}" ${CONSOLE_IO_MAN3})

set(CONSOLE_IO_MAN1)
file(GLOB console_io_man_parts CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/man/shared/*.roff)
# An edited part configures the build again.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${console_io_man_parts})
foreach(program IN LISTS CONSOLE_IO_PROGRAMS CONSOLE_IO_TOOLS)
  set(source ${PROJECT_SOURCE_DIR}/man/programs/${program}.1.in)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  file(READ ${source} page)
  foreach(part IN LISTS console_io_man_parts)
    get_filename_component(name ${part} NAME_WE)
    file(READ ${part} text)
    string(REPLACE "@PROGRAM@" "${program}" text "${text}")
    string(REPLACE ".\\\" @include ${name}\n" "${text}" page "${page}")
  endforeach()
  if(page MATCHES "@include ([^\n]*)")
    message(FATAL_ERROR "${source} includes ${CMAKE_MATCH_1}, which man/shared lacks")
  endif()
  # The other pages of the suite, for SEE ALSO: each a line '.BR NAME (1),'.
  set(others "")
  foreach(other IN LISTS CONSOLE_IO_PROGRAMS CONSOLE_IO_TOOLS)
    if(NOT other STREQUAL program)
      string(APPEND others ".BR ${other} (1),\n")
    endif()
  endforeach()
  string(REPLACE "@SUITE_PAGES@\n" "${others}" page "${page}")
  console_io_write_page(${source} "${page}" ${PROJECT_BINARY_DIR}/man/${program}.1)
  list(APPEND CONSOLE_IO_MAN1 ${PROJECT_BINARY_DIR}/man/${program}.1)
endforeach()
