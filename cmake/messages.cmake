# The catalogues of our messages (usage, --help, the errors of writes and files, plot_run, and the
# page's words under the context "page", which the web build takes from them, cmake/web.cmake):
# the English text of each message is its key in the code (tr("..."), N_("...")), po/ru.po holds the
# Russian ones, po/console_io.pot the keys of the sources, and --help's shared parts add theirs
# from man/shared/help (cmake/help.cmake). Built, checked by msgfmt --check, into
#   ${CONSOLE_IO_LOCALE_DIR}/LANG/LC_MESSAGES/console_io.mo   for LANG in ru, en
# under the build tree's share/locale, which is <bin>/../share/locale for every executable of
# the tree, as it is where they are installed. The English catalogue is the keys themselves
# (msgen): gettext then stops at it when LANGUAGE names English before Russian.
#   CONSOLE_IO_MESSAGE_HEADERS  the folder of the generated console_help.hpp
#   target console_io_messages  the catalogues
include(GNUInstallDirs)
find_program(CONSOLE_IO_MSGFMT msgfmt REQUIRED)
find_program(CONSOLE_IO_MSGCAT msgcat REQUIRED)
find_program(CONSOLE_IO_MSGEN msgen REQUIRED)
find_program(CONSOLE_IO_MSGCMP msgcmp REQUIRED)
find_program(CONSOLE_IO_MSGCONV msgconv REQUIRED)
find_program(CONSOLE_IO_MSGGREP msggrep REQUIRED)

set(CONSOLE_IO_LOCALE_DIR ${PROJECT_BINARY_DIR}/share/locale)
set(CONSOLE_IO_MESSAGE_HEADERS ${PROJECT_BINARY_DIR}/generated)
set(po_source ${PROJECT_SOURCE_DIR}/po)
set(po_build ${PROJECT_BINARY_DIR}/po)

include(${CMAKE_CURRENT_LIST_DIR}/help.cmake)
console_io_help_texts(${CONSOLE_IO_MESSAGE_HEADERS}/console_help.hpp
  ${po_build}/help.pot ${po_build}/help-ru.po)

set(catalogues)
# Every key has its Russian text (msgcmp fails otherwise), every Russian text of the programs (the
# page's aside) is in code page 866, the console's own set (msgconv fails otherwise), and msgfmt
# checks the formats.
add_custom_command(OUTPUT ${po_build}/ru.po ${po_build}/console_io.pot ${po_build}/ru-cp866.po
  COMMAND ${CONSOLE_IO_MSGCAT} --use-first -o ${po_build}/console_io.pot
    ${po_source}/console_io.pot ${po_build}/help.pot
  COMMAND ${CONSOLE_IO_MSGCAT} --use-first -o ${po_build}/ru.po
    ${po_source}/ru.po ${po_build}/help-ru.po
  COMMAND ${CONSOLE_IO_MSGCMP} ${po_build}/ru.po ${po_build}/console_io.pot
  COMMAND ${CONSOLE_IO_MSGGREP} --invert-match --msgctxt --regexp=^page$
    -o ${po_build}/ru-programs.po ${po_build}/ru.po
  COMMAND ${CONSOLE_IO_MSGCONV} -t CP866 -o ${po_build}/ru-cp866.po ${po_build}/ru-programs.po
  DEPENDS ${po_source}/ru.po ${po_source}/console_io.pot ${po_build}/help.pot
    ${po_build}/help-ru.po
  COMMENT "Joining the catalogues of messages" VERBATIM)
# The English header first: the template has none of its own, and the count's forms need one.
string(CONCAT en_header "msgid \"\"\nmsgstr \"\"\n"
  "\"Project-Id-Version: console_io\\n\"\n\"PO-Revision-Date: 2026-12-25 18:00+0000\\n\"\n"
  "\"Last-Translator: console_io\\n\"\n\"Language-Team: English\\n\"\n"
  "\"Language: en\\n\"\n\"MIME-Version: 1.0\\n\"\n"
  "\"Content-Type: text/plain; charset=UTF-8\\n\"\n\"Content-Transfer-Encoding: 8bit\\n\"\n"
  "\"Plural-Forms: nplurals=2; plural=(n != 1);\\n\"\n")
file(CONFIGURE OUTPUT ${po_build}/en-header.po CONTENT "${en_header}" @ONLY)
add_custom_command(OUTPUT ${po_build}/en.po
  COMMAND ${CONSOLE_IO_MSGEN} -o ${po_build}/en-keys.po ${po_build}/console_io.pot
  COMMAND ${CONSOLE_IO_MSGCAT} --use-first -o ${po_build}/en.po ${po_build}/en-header.po
    ${po_build}/en-keys.po
  DEPENDS ${po_build}/console_io.pot ${po_build}/en-header.po VERBATIM)
foreach(language IN ITEMS ru en)
  set(mo ${CONSOLE_IO_LOCALE_DIR}/${language}/LC_MESSAGES/console_io.mo)
  add_custom_command(OUTPUT ${mo}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CONSOLE_IO_LOCALE_DIR}/${language}/LC_MESSAGES
    COMMAND ${CONSOLE_IO_MSGFMT} --check -o ${mo} ${po_build}/${language}.po
    DEPENDS ${po_build}/${language}.po
    COMMENT "Making the ${language} catalogue of messages" VERBATIM)
  list(APPEND catalogues ${mo})
endforeach()
add_custom_target(console_io_messages ALL DEPENDS ${catalogues})
set(CONSOLE_IO_CATALOGUES ${catalogues})
# Where a program finds them, from its own folder: the same in the build tree and installed.
file(RELATIVE_PATH CONSOLE_IO_LOCALE_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR}
  ${CMAKE_INSTALL_FULL_LOCALEDIR})

# The template remade from the sources, into po/ (then po/ru.po follows by msgmerge).
add_custom_target(console_io_messages_template
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
    -DOUTPUT=${PROJECT_SOURCE_DIR}/po/console_io.pot
    -P ${CMAKE_CURRENT_LIST_DIR}/messages-template.cmake VERBATIM)

# Where the C library has no gettext (MinGW), the Russian catalogue is built into the console,
# its texts already in CP866: console_io_builtin_catalogue(TARGET) adds it to TARGET's sources.
function(console_io_builtin_catalogue target)
  set(cp866_po ${po_build}/ru-cp866.po)
  set(cp866_mo ${po_build}/ru-cp866.mo)
  set(source ${po_build}/russian_catalogue.cpp)
  add_custom_command(OUTPUT ${source}
    COMMAND ${CONSOLE_IO_MSGFMT} --check -o ${cp866_mo} ${cp866_po}
    COMMAND ${CMAKE_COMMAND} -DMO=${cp866_mo} -DNAME=russian_catalogue -DOUTPUT=${source}
      -P ${PROJECT_SOURCE_DIR}/cmake/catalogue-source.cmake
    DEPENDS ${cp866_po} ${PROJECT_SOURCE_DIR}/cmake/catalogue-source.cmake
    COMMENT "Building the Russian catalogue into the console" VERBATIM)
  target_sources(${target} PRIVATE ${source})
endfunction()
