# The web build (emcmake, the `wasm` preset): the five programs as WebAssembly modules that the
# page runs in a worker, and the page, gathered into one static folder, build/wasm/site, that any
# static server can serve: the two headers a SharedArrayBuffer needs
# (Cross-Origin-Opener-Policy: same-origin, Cross-Origin-Embedder-Policy: require-corp) come
# from the server or from the page's service worker. Nothing in the folder is fetched from
# elsewhere: the widget and the service worker's isolation half are copied in
# from web/node_modules, which `scripts/setup web` installs from web/package-lock.json.

set(CONSOLE_IO_WEB_SOURCE ${PROJECT_SOURCE_DIR}/web)
set(CONSOLE_IO_WEB_SITE ${PROJECT_BINARY_DIR}/site)
set(CONSOLE_IO_WEB_MODULES ${CONSOLE_IO_WEB_SOURCE}/node_modules)
if(NOT EXISTS ${CONSOLE_IO_WEB_MODULES}/@xterm/xterm/lib/xterm.mjs
   OR NOT EXISTS ${CONSOLE_IO_WEB_MODULES}/coi-serviceworker/coi-serviceworker.js)
  message(FATAL_ERROR "web/node_modules is incomplete: run `bash scripts/setup web` first")
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# Two builds of the programs. Where the page shares memory with the program's worker, the
# programs wait for keys on that memory (Atomics.wait) and the synthesis runs on WebAssembly
# threads: emscripten's pthreads, a pool of workers over the same memory, as many as the page
# asks for (Module.consoleIoThreads, which it also gives the program as CONSOLE_IO_THREADS), made
# before main starts, so that a thread is there the moment the synthesis starts it. Where it
# cannot share memory, programs/messages/ holds the same programs on one thread, without shared
# memory: keys, output and the interrupt come as messages, and the program sleeps for them
# through asyncify (it unwinds its stack into the worker's event loop and rewinds it afterwards).
# That build is this tree configured again with CONSOLE_IO_WEB_SHARED_MEMORY off, in messages/.
option(CONSOLE_IO_WEB_SHARED_MEMORY "The web build's programs share memory with the page and run on threads" ON)
if(CONSOLE_IO_WEB_SHARED_MEMORY)
  add_compile_options(-pthread)
  # A worker of the synthesis catches a run-time error to raise it on the program's own thread
  # after the lines before it: C++ exceptions caught, which emscripten leaves off by default.
  add_compile_options(-fexceptions)
  add_link_options(-fexceptions)
  # Each thread has its stack in the module's memory, which cannot grow cheaply once shared: a
  # worker of the synthesis needs a small stack (128 KiB), and the memory holds those of the
  # most threads the page asks for (256) beside the program's own 16 MiB.
  add_link_options(-pthread "SHELL:-sPTHREAD_POOL_SIZE=Module.consoleIoThreads"
    -sDEFAULT_PTHREAD_STACK_SIZE=131072 -sINITIAL_MEMORY=52428800)
  set(CONSOLE_IO_WEB_PROGRAM_THREAD_FILES NAME.worker.js)
else()
  add_link_options(-sASYNCIFY=1 -sASYNCIFY_IMPORTS=[console_io_web_read,console_io_web_write])
  set(CONSOLE_IO_WEB_PROGRAM_THREAD_FILES)
endif()

# libc++ 13 has no std::bit_cast: every source sees the fallback first.
add_compile_options("SHELL:-include ${PROJECT_SOURCE_DIR}/console_io/core/src/web/bit_cast_fallback.hpp")

# Every program is an ES module factory (no globals of its own) for a worker. EXIT_RUNTIME: the
# exit status reaches the worker. The offset converter lets a return address be read as a module
# offset, the place of a run-time error; without it such an error aborts instead.
add_link_options(
  -sEXIT_RUNTIME=1 -sUSE_OFFSET_CONVERTER=1 -sMODULARIZE=1 -sEXPORT_ES6=1
  -sEXPORT_NAME=console_program -sENVIRONMENT=worker -sINCOMING_MODULE_JS_API=[consoleIoChannel,consoleIoRecord,onExit,quit,print,printErr,locateFile,preRun,onRuntimeInitialized]
  -sEXPORTED_RUNTIME_METHODS=[ENV]
  -sEXPORTED_FUNCTIONS=[_main,_console_io_web_division_fault,_console_io_web_threads]
  # A run-time error's place is the return address in raise_run_error(), which the optimizer of
  # the module (binaryen) would inline into a function that is its only caller, ignoring
  # noinline: the return address would then be that of main's caller, outside the module.
  -sBINARYEN_EXTRA_PASSES=--one-caller-inline-max-function-size=0)

# The page's own files, and what it takes from the npm packages (with their licences).
set(CONSOLE_IO_WEB_PAGE_FILES index.html style.css page.js channel.js record.js picture.js
  program_worker.js isolation.js service_worker.js texts.js)
set(CONSOLE_IO_WEB_VENDOR_FILES
  @xterm/xterm/lib/xterm.mjs @xterm/xterm/css/xterm.css @xterm/xterm/LICENSE:xterm.LICENSE
  @xterm/addon-fit/lib/addon-fit.mjs @xterm/addon-fit/LICENSE:addon-fit.LICENSE
  coi-serviceworker/coi-serviceworker.js coi-serviceworker/LICENSE:coi-serviceworker.LICENSE)
# The files of one program in programs/, NAME standing for its name.
set(CONSOLE_IO_WEB_PROGRAM_FILES NAME.js NAME.wasm ${CONSOLE_IO_WEB_PROGRAM_THREAD_FILES})

# The build without shared memory (programs/messages/): every program, and with the tests the
# test programs too, as that tree builds them into its own site folders.
if(CONSOLE_IO_WEB_SHARED_MEMORY)
  include(ExternalProject)
  set(CONSOLE_IO_WEB_MESSAGES ${PROJECT_BINARY_DIR}/messages)
  # With the tests or without, as this tree: include(CTest) comes later and makes it ON unless
  # it has been set.
  if(DEFINED BUILD_TESTING)
    set(messages_testing ${BUILD_TESTING})
  else()
    set(messages_testing ON)
  endif()
  ExternalProject_Add(web_messages
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${CONSOLE_IO_WEB_MESSAGES}
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE} -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
               -DBUILD_TESTING=${messages_testing} -DCONSOLE_IO_WERROR=${CONSOLE_IO_WERROR}
               -DCONSOLE_IO_WEB_SHARED_MEMORY=OFF
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON)
endif()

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
  # The layout of each program's report, made from programs.json (reports.cmake).
  add_custom_command(OUTPUT ${folder}/reports.js
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CONSOLE_IO_REPORTS_JS} ${folder}/reports.js
    DEPENDS ${CONSOLE_IO_REPORTS_JS} VERBATIM)
  list(APPEND outputs ${folder}/reports.js)
  # The page's words in Russian, from the catalogues (cmake/messages.cmake): the English one holds
  # every key of the page, the Russian one their texts; a key without its text fails here.
  set(catalogue_en ${CONSOLE_IO_LOCALE_DIR}/en/LC_MESSAGES/console_io.mo)
  set(catalogue_ru ${CONSOLE_IO_LOCALE_DIR}/ru/LC_MESSAGES/console_io.mo)
  add_custom_command(OUTPUT ${folder}/texts_ru.js
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/page_texts.py ${catalogue_en}
            ${catalogue_ru} ${folder}/texts_ru.js
    DEPENDS ${catalogue_en} ${catalogue_ru} ${PROJECT_SOURCE_DIR}/cmake/page_texts.py
    COMMENT "Making the page's Russian words from the catalogue" VERBATIM)
  list(APPEND outputs ${folder}/texts_ru.js)
  list(TRANSFORM site_NAMES PREPEND "\"" OUTPUT_VARIABLE quoted)
  list(TRANSFORM quoted APPEND "\"")
  list(JOIN quoted ", " quoted)
  file(GENERATE OUTPUT ${folder}/programs/index.json CONTENT "[${quoted}]\n")
  set(files ${CONSOLE_IO_WEB_PAGE_FILES} reports.js texts_ru.js programs/index.json)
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

# console_io_web_messages(TARGET FOLDER FROM): copies the programs that the build without shared
# memory put into its FROM folder (site or site-test) into FOLDER/programs/messages, after it.
function(console_io_web_messages target folder from)
  if(NOT CONSOLE_IO_WEB_SHARED_MEMORY)
    return()
  endif()
  add_custom_target(${target} ALL
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${CONSOLE_IO_WEB_MESSAGES}/${from}/programs
            ${folder}/programs/messages
    DEPENDS web_messages VERBATIM)
endfunction()
