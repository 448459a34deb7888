# Run by CPack after it has installed the package's files into its staging tree and before it
# makes the packages: gives the tree what Debian asks of a package and `cmake --install` into a
# prefix does not need, namely manual pages compressed with gzip -9n (no name or time stamp in
# the header, so the same page gives the same bytes), the copyright file and the changelog
# (changelog.gz, as for a package without a separate upstream version).
set(root ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
set(docdir ${root}/${CPACK_CONSOLE_IO_DOCDIR})
set(readable OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

find_program(CONSOLE_IO_GZIP gzip REQUIRED)
function(gzip_in_place file)
  execute_process(COMMAND ${CONSOLE_IO_GZIP} -9nf ${file} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip -9n ${file} failed: ${status}")
  endif()
endfunction()

file(GLOB pages LIST_DIRECTORIES false ${root}/${CPACK_CONSOLE_IO_MANDIR}/man*/*)
list(FILTER pages EXCLUDE REGEX "\\.gz$")
foreach(page IN LISTS pages)
  gzip_in_place(${page})
endforeach()

file(COPY ${CPACK_CONSOLE_IO_DEBIAN_DIR}/copyright ${CPACK_CONSOLE_IO_DEBIAN_DIR}/changelog
  DESTINATION ${docdir} FILE_PERMISSIONS ${readable})
gzip_in_place(${docdir}/changelog)
