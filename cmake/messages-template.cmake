# The template of the catalogues (po/console_io.pot): every message's English text in the sources
# (tr("..."), N_("...")), extracted by xgettext, and the page's words (web/texts.js: _("..."),
# n_("one", "many")), under the context "page".
#   cmake -DSOURCE_DIR=. -DOUTPUT=po/console_io.pot -P cmake/messages-template.cmake
#       writes the template (the target console_io_messages_template does so in a build)
#   cmake -DSOURCE_DIR=. -DOUTPUT=FILE -DCHECK=ON -P cmake/messages-template.cmake
#       writes FILE and fails unless po/console_io.pot holds the same texts, none more, none less
get_filename_component(SOURCE_DIR ${SOURCE_DIR} ABSOLUTE)
find_program(xgettext xgettext REQUIRED)
find_program(msgcmp msgcmp REQUIRED)
set(sources)
foreach(folder IN ITEMS console_io fft_demo pulse_harmonics sampled_spectrum series_synth plot_run)
  file(GLOB_RECURSE found RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${folder}/*.cpp
    ${SOURCE_DIR}/${folder}/*.hpp)
  list(APPEND sources ${found})
endforeach()
list(SORT sources)
execute_process(
  COMMAND ${xgettext} --from-code=UTF-8 --language=C++ --keyword=tr --keyword=N_ --no-wrap
    --omit-header --sort-by-file -o ${OUTPUT} ${sources}
  WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "xgettext failed")
endif()
execute_process(
  COMMAND ${xgettext} --from-code=UTF-8 --language=JavaScript --keyword= --keyword=_
    --keyword=n_:1,2 --no-wrap --omit-header -o ${OUTPUT}.page web/texts.js
  WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "xgettext failed on the page's words")
endif()
file(READ ${OUTPUT}.page page)
file(REMOVE ${OUTPUT}.page)
string(REGEX REPLACE "(^|\n)msgid " "\\1msgctxt \"page\"\nmsgid " page "${page}")
file(APPEND ${OUTPUT} "\n${page}")
if(CHECK)
  foreach(pair IN ITEMS "${SOURCE_DIR}/po/console_io.pot;${OUTPUT}"
                        "${OUTPUT};${SOURCE_DIR}/po/console_io.pot")
    list(GET pair 0 have)
    list(GET pair 1 wanted)
    execute_process(COMMAND ${msgcmp} --use-untranslated ${have} ${wanted} RESULT_VARIABLE differs)
    if(differs)
      message(FATAL_ERROR "po/console_io.pot is not the sources' template: remake it with "
        "the target console_io_messages_template")
    endif()
  endforeach()
endif()
