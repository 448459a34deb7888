# The web build (emcmake, the `wasm` preset): the five programs as WebAssembly modules that the
# page runs in a worker, and the page, gathered into one static folder, build/wasm/site, that any
# static server can serve: the two headers a SharedArrayBuffer needs
# (Cross-Origin-Opener-Policy: same-origin, Cross-Origin-Embedder-Policy: require-corp) come
# from the server or from the page's service worker. Nothing in the folder is fetched from
# elsewhere: the widget, the chart library and the service worker's isolation half are copied in
# from web/node_modules, which `scripts/setup web` installs from web/package-lock.json.

set(CONSOLE_IO_WEB_SOURCE ${PROJECT_SOURCE_DIR}/web)
set(CONSOLE_IO_WEB_SITE ${PROJECT_BINARY_DIR}/site)
set(CONSOLE_IO_WEB_MODULES ${CONSOLE_IO_WEB_SOURCE}/node_modules)
if(NOT EXISTS ${CONSOLE_IO_WEB_MODULES}/@xterm/xterm/lib/xterm.mjs
   OR NOT EXISTS ${CONSOLE_IO_WEB_MODULES}/uplot/dist/uPlot.iife.min.js
   OR NOT EXISTS ${CONSOLE_IO_WEB_MODULES}/coi-serviceworker/coi-serviceworker.js)
  message(FATAL_ERROR "web/node_modules is incomplete: run `bash scripts/setup web` first")
endif()

# libc++ 13 has no std::bit_cast: every source sees the fallback first.
add_compile_options("SHELL:-include ${PROJECT_SOURCE_DIR}/console_io/core/src/web/bit_cast_fallback.hpp")

# Every program is an ES module factory (no globals of its own) for a worker. EXIT_RUNTIME: the
# exit status reaches the worker. The offset converter lets a return address be read as a module
# offset, the place of a run-time error; without it such an error aborts instead.
add_link_options(
  -sEXIT_RUNTIME=1 -sUSE_OFFSET_CONVERTER=1 -sMODULARIZE=1 -sEXPORT_ES6=1
  -sEXPORT_NAME=console_program -sENVIRONMENT=worker -sINCOMING_MODULE_JS_API=[consoleIoChannel,onExit,quit,print,printErr,locateFile]
  -sEXPORTED_FUNCTIONS=[_main,_console_io_web_division_fault]
  # A run-time error's place is the return address in raise_run_error(), which the optimizer of
  # the module (binaryen) would inline into a function that is its only caller, ignoring
  # noinline: the return address would then be that of main's caller, outside the module.
  -sBINARYEN_EXTRA_PASSES=--one-caller-inline-max-function-size=0)

# The page's own files, and what it takes from the npm packages (with their licences).
set(CONSOLE_IO_WEB_PAGE_FILES index.html style.css page.js channel.js series.js program_worker.js
  isolation.js service_worker.js texts.js)
set(CONSOLE_IO_WEB_VENDOR_FILES
  @xterm/xterm/lib/xterm.mjs @xterm/xterm/css/xterm.css @xterm/xterm/LICENSE:xterm.LICENSE
  @xterm/addon-fit/lib/addon-fit.mjs @xterm/addon-fit/LICENSE:addon-fit.LICENSE
  uplot/dist/uPlot.iife.min.js uplot/dist/uPlot.min.css uplot/LICENSE:uPlot.LICENSE
  coi-serviceworker/coi-serviceworker.js coi-serviceworker/LICENSE:coi-serviceworker.LICENSE)
# The files of one program in programs/, NAME standing for its name.
set(CONSOLE_IO_WEB_PROGRAM_FILES NAME.js NAME.wasm)

# console_io_web_site(TARGET FOLDER NAMES program... DEPENDS target-or-file...): builds FOLDER with
# the page, the vendor files, programs/index.json, the list of programs the page offers, and
# files.json, the list of every file of the site, which the service worker keeps for offline
# use. The programs themselves (programs/NAME.js and NAME.wasm) are put there by the targets or
# files named in DEPENDS.
function(console_io_web_site target folder)
  cmake_parse_arguments(PARSE_ARGV 2 site "" "" "NAMES;DEPENDS")
  set(outputs)
  foreach(file IN LISTS CONSOLE_IO_WEB_PAGE_FILES)
    add_custom_command(OUTPUT ${folder}/${file}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CONSOLE_IO_WEB_SOURCE}/${file} ${folder}/${file}
      DEPENDS ${CONSOLE_IO_WEB_SOURCE}/${file} VERBATIM)
    list(APPEND outputs ${folder}/${file})
  endforeach()
  foreach(entry IN LISTS CONSOLE_IO_WEB_VENDOR_FILES)
    string(REPLACE ":" ";" fields ${entry})
    list(GET fields 0 from)
    list(LENGTH fields count)
    if(count EQUAL 2)
      list(GET fields 1 name)
    else()
      get_filename_component(name ${from} NAME)
    endif()
    add_custom_command(OUTPUT ${folder}/vendor/${name}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CONSOLE_IO_WEB_MODULES}/${from}
              ${folder}/vendor/${name}
      DEPENDS ${CONSOLE_IO_WEB_MODULES}/${from} VERBATIM)
    list(APPEND outputs ${folder}/vendor/${name})
  endforeach()
  list(TRANSFORM site_NAMES PREPEND "\"" OUTPUT_VARIABLE quoted)
  list(TRANSFORM quoted APPEND "\"")
  list(JOIN quoted ", " quoted)
  file(GENERATE OUTPUT ${folder}/programs/index.json CONTENT "[${quoted}]\n")
  set(files ${CONSOLE_IO_WEB_PAGE_FILES} programs/index.json)
  foreach(output IN LISTS outputs)
    file(RELATIVE_PATH file ${folder} ${output})
    if(file MATCHES "^vendor/")
      list(APPEND files ${file})
    endif()
  endforeach()
  foreach(name IN LISTS site_NAMES)
    foreach(pattern IN LISTS CONSOLE_IO_WEB_PROGRAM_FILES)
      string(REPLACE NAME ${name} file ${pattern})
      list(APPEND files programs/${file})
    endforeach()
  endforeach()
  list(TRANSFORM files PREPEND "\"")
  list(TRANSFORM files APPEND "\"")
  list(JOIN files ",\n  " files)
  file(GENERATE OUTPUT ${folder}/files.json CONTENT "[\n  ${files}\n]\n")
  add_custom_target(${target} ALL DEPENDS ${outputs} ${site_DEPENDS})
endfunction()
