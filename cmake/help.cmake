# The texts of --help that every program shares, made into a header when the build is
# configured: each man/shared/help/NAME.txt (UTF-8, as the manual pages' parts beside it)
# becomes console_io::detail::help::NAME (a '-' in NAME as '_'), its CP866 bytes made while
# compiling by the _cp866 literal.
#   console_io_help_header(HEADER)  writes HEADER
function(console_io_help_header header)
  file(GLOB parts CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/man/shared/help/*.txt)
  # An edited text configures the build again.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${parts})
  set(body "")
  foreach(part IN LISTS parts)
    get_filename_component(name ${part} NAME_WE)
    string(REPLACE "-" "_" name "${name}")
    file(READ ${part} text)
    string(REPLACE "\\" "\\\\" text "${text}")
    string(REPLACE "\"" "\\\"" text "${text}")
    # One literal a line, each with its line end.
    string(REGEX REPLACE "\n$" "" text "${text}")
    string(REPLACE "\n" "\\n\"\n    \"" text "${text}")
    string(APPEND body "inline constexpr std::string_view ${name} =\n    \"${text}\\n\"_cp866;\n")
  endforeach()
  file(CONFIGURE OUTPUT ${header} CONTENT
"// Made by cmake/help.cmake from man/shared/help/*.txt when the build was configured.
#pragma once

#include <string_view>

#include \"console_io/cp866.hpp\"

namespace console_io::detail::help {

@body@
}  // namespace console_io::detail::help
" @ONLY)
endfunction()
