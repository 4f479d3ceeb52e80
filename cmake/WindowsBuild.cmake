# What the Windows build (cmake/mingw-w64-x86_64.cmake) takes instead of the Linux libraries:
# Windows' own odbc32 for ODBC, DPAPI (crypt32) instead of libsodium, the Firebird client
# loaded from fbclient.dll at run time (its headers only at build time), CLI11 from its
# headers alone, and GoogleTest built from Debian's sources. Qt is not built for Windows.
if(BUILD_GUI)
  message(STATUS "The windows are not built for Windows (no Qt there): BUILD_GUI is off")
  set(BUILD_GUI OFF CACHE BOOL "Build the two programs' windows (needs Qt 6 Widgets)" FORCE)
endif()

# The Firebird client's header only. Debian keeps ibase.h among every Linux header, which
# must never reach mingw's compiler: a folder of the build's own holds just a link to it.
find_file(FIREBIRD_IBASE_H ibase.h PATHS /usr/include/firebird /usr/include NO_DEFAULT_PATH
          NO_CMAKE_FIND_ROOT_PATH)
if(NOT FIREBIRD_IBASE_H)
  message(FATAL_ERROR "ibase.h is not in /usr/include (Debian: firebird-dev)")
endif()
set(FIREBIRD_INCLUDE_DIR ${CMAKE_BINARY_DIR}/firebird-include)
file(MAKE_DIRECTORY ${FIREBIRD_INCLUDE_DIR})
file(CREATE_LINK ${FIREBIRD_IBASE_H} ${FIREBIRD_INCLUDE_DIR}/ibase.h SYMBOLIC)

# CLI11 is header-only, and beside every Linux header too: likewise a folder with a link.
set(CLI11_INCLUDE_DIR /usr/include/CLI CACHE PATH "CLI11's headers (CLI.hpp)")
if(NOT EXISTS ${CLI11_INCLUDE_DIR}/CLI.hpp)
  message(FATAL_ERROR "CLI.hpp is not in ${CLI11_INCLUDE_DIR} (Debian: libcli11-dev)")
endif()
set(cli11_only ${CMAKE_BINARY_DIR}/cli11-include)
file(MAKE_DIRECTORY ${cli11_only})
file(CREATE_LINK ${CLI11_INCLUDE_DIR} ${cli11_only}/CLI SYMBOLIC)
add_library(CLI11::CLI11 INTERFACE IMPORTED GLOBAL)
set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${cli11_only})

# Programs and tests run under Wine, quietly, in a Wine folder of this build's own (made at
# the first run) unless WINEPREFIX names one when configuring.
if(DEFINED ENV{WINEPREFIX} AND NOT "$ENV{WINEPREFIX}" STREQUAL "")
  set(default_prefix $ENV{WINEPREFIX})
else()
  set(default_prefix ${CMAKE_BINARY_DIR}/wineprefix)
endif()
set(WINE_PREFIX ${default_prefix} CACHE PATH "The Wine folder in which the tests run")
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env WINEDEBUG=-all WINEPREFIX=${WINE_PREFIX} wine)

# windows_googletest(): GTest::gtest and GTest::gmock built from Debian's sources, static,
# with the same static C runtime as the programs.
macro(windows_googletest)
  set(GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest's sources (Debian: googletest)")
  set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  set(BUILD_SHARED_LIBS OFF)
  add_subdirectory(${GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endmacro()
