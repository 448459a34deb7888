# Run by CPack after it has made the packages. CPack 3.25 writes the debug package's md5sums
# with the staging tree's absolute paths, so dpkg --verify and debsums would find none of its
# files; and the package lacks the /usr/share/doc entry every package carries. Both are put
# right by unpacking the package and building it again with dpkg-deb.
find_program(CONSOLE_IO_DPKG_DEB dpkg-deb REQUIRED)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "${command} failed: ${status}")
  endif()
endfunction()

foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT deb MATCHES "-dbgsym_[^/]*\\.ddeb$")
    continue()
  endif()
  set(tree ${deb}.tree)
  file(REMOVE_RECURSE ${tree})
  run(${CONSOLE_IO_DPKG_DEB} --raw-extract ${deb} ${tree})
  # The detached debugging files are data, not programs.
  file(GLOB_RECURSE debug_files LIST_DIRECTORIES false ${tree}/usr/lib/debug/*)
  file(CHMOD ${debug_files} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  # A debug package shares the documents of the package it belongs to, on which it depends.
  file(MAKE_DIRECTORY ${tree}/usr/share/doc)
  file(CREATE_LINK ${CPACK_PACKAGE_NAME} ${tree}/usr/share/doc/${CPACK_PACKAGE_NAME}-dbgsym SYMBOLIC)
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${tree} ${tree}/usr/*)
  list(SORT files)
  set(sums "")
  foreach(f IN LISTS files)
    if(NOT IS_SYMLINK ${tree}/${f})
      file(MD5 ${tree}/${f} sum)
      string(APPEND sums "${sum}  ${f}\n")
    endif()
  endforeach()
  file(WRITE ${tree}/DEBIAN/md5sums "${sums}")
  run(${CONSOLE_IO_DPKG_DEB} --root-owner-group --build ${tree} ${deb})
  file(REMOVE_RECURSE ${tree})
endforeach()
