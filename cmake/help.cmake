# The texts of --help that every program shares, made when the build is configured. Each part
# has one source per language: man/shared/help/NAME.txt in Russian (UTF-8, as the manual pages'
# parts beside it) and man/shared/help/en/NAME.txt in English. The English text is the part's
# key among our messages: it becomes console_io::detail::help::NAME (a '-' in NAME as '_') in
# HEADER, and the pair becomes an entry of the Russian catalogue (PO_FILE) and of its template
# (POT_FILE), which cmake/messages.cmake joins to po/'s.
#   console_io_help_texts(HEADER POT_FILE PO_FILE)
# The text of FILE as literals, one a line, each with its line end: C++ and PO write them alike.
function(console_io_quoted_text file out)
  file(READ ${file} text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  string(REGEX REPLACE "\n$" "" text "${text}")
  string(REPLACE "\n" "\\n\"\n    \"" text "${text}")
  set(${out} "\"${text}\\n\"" PARENT_SCOPE)
endfunction()

function(console_io_help_texts header pot_file po_file)
  set(folder ${PROJECT_SOURCE_DIR}/man/shared/help)
  file(GLOB parts CONFIGURE_DEPENDS ${folder}/*.txt)
  set(body "")
  set(pot "")
  set(po "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n")
  foreach(part IN LISTS parts)
    get_filename_component(file ${part} NAME)
    if(NOT EXISTS ${folder}/en/${file})
      message(FATAL_ERROR "man/shared/help/${file} has no English peer in man/shared/help/en/")
    endif()
    # An edited text configures the build again.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${part} ${folder}/en/${file})
    get_filename_component(name ${part} NAME_WE)
    string(REPLACE "-" "_" name "${name}")
    console_io_quoted_text(${folder}/en/${file} english)
    console_io_quoted_text(${part} russian)
    string(APPEND body "inline constexpr const char* ${name} =\n    ${english};\n")
    string(APPEND pot "#: man/shared/help/en/${file}\nmsgid \"\"\n    ${english}\nmsgstr \"\"\n\n")
    string(APPEND po "#: man/shared/help/${file}\nmsgid \"\"\n    ${english}\nmsgstr \"\"\n    ${russian}\n\n")
  endforeach()
  file(CONFIGURE OUTPUT ${header} CONTENT
"// Made by cmake/help.cmake from man/shared/help/en/*.txt when the build was configured: the
// English texts, the keys of their translations.
#pragma once

namespace console_io::detail::help {

@body@
}  // namespace console_io::detail::help
" @ONLY)
  file(CONFIGURE OUTPUT ${pot_file} CONTENT "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n@pot@" @ONLY)
  file(CONFIGURE OUTPUT ${po_file} CONTENT "@po@" @ONLY)
endfunction()
