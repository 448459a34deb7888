# Read by cpack before it makes a package. A package installs into /usr, and the configuration
# it is made from must say so: GNUInstallDirs then puts the library, its CMake package and its
# pkg-config file under lib/<multiarch>/. From a configuration for another prefix they would
# land in /usr/lib, where a cross build does not look.
if(NOT CPACK_CONSOLE_IO_INSTALL_PREFIX STREQUAL CPACK_PACKAGING_INSTALL_PREFIX)
  message(FATAL_ERROR
    "the Debian packages are made from a configuration with CMAKE_INSTALL_PREFIX="
    "${CPACK_PACKAGING_INSTALL_PREFIX}, not ${CPACK_CONSOLE_IO_INSTALL_PREFIX}: "
    "cmake --workflow --preset package")
endif()
