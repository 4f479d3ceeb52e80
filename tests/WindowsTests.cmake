# The tests built for Windows and run under Wine. Each folder builds the files named here,
# the ones that need nothing POSIX's, and every file of its win32/ subfolder. Left out: the
# code page's (only the windows use it, and they are not built for Windows); tests that
# fork, signal, take a pseudo-terminal, drop privileges, limit resources or set the
# environment with setenv (most of platform/'s, whose Windows counterparts are in
# platform/win32/; common/'s settings tests that chmod; RunHistory's forked writers; the
# progress reporter's; the Punchloader process test); and those that make their BioStar or
# attendance database with the fixtures (SQLite's and Firebird's own libraries, which the
# Windows build lacks): the export runs, the ODBC queries, the Firebird tests and every
# Rostermill run test. The export as a whole runs under Wine in
# tests/windows/export-under-wine instead.
add_test_folder(platform LIBS platform
  WINDOWS IniFileTest.cpp InstalledLayoutTest.cpp ProgramPathsTest.cpp)
if(TARGET test_platform)
  target_compile_definitions(test_platform PRIVATE HKLM_DEFAULT_ROOT_FOR_TESTS="${HKLM_DEFAULT_ROOT}")
endif()
add_test_folder(platform/odbc LIBS platform_odbc
  WINDOWS ConnectionStringTest.cpp MaskPasswordsTest.cpp NamedParametersTest.cpp)
add_test_folder(platform/firebird LIBS platform_firebird)
add_test_folder(common LIBS common
  WINDOWS BioStarAnswerTimeoutTest.cpp EmployeeNumberFieldsTest.cpp PasswordScramblerTest.cpp
          ProgressTextTest.cpp RunModeTest.cpp StatementValuesTest.cpp StoredPasswordTextTest.cpp)
add_test_folder(punchloader LIBS punchloader_core platform
  WINDOWS ClockLineCheckTest.cpp LoadLogTest.cpp)
add_test_folder(clockferry/run LIBS clockferry_run
  WINDOWS ClockLineTest.cpp DelayDisplayTest.cpp EventCodePiecesTest.cpp EventQueryTest.cpp
          ProgramInfoTest.cpp)
add_test_folder(rostermill/run LIBS rostermill_run)

# The export end to end: the Linux build's make-biostar and `clockferry export` beside
# clockferry.exe under Wine on the same BioStar, the clock files compared byte for byte.
# LINUX_BUILD_DIR names the Linux build (scripts/windows-test sets it).
set(LINUX_BUILD_DIR "" CACHE PATH "A Linux build of this project (with make-biostar and clockferry) for the export test")
if(LINUX_BUILD_DIR)
  add_test(NAME ExportUnderWine
           COMMAND ${PROJECT_SOURCE_DIR}/tests/windows/export-under-wine
                   --windows-bin ${CMAKE_BINARY_DIR}/bin --linux-bin ${LINUX_BUILD_DIR}/bin)
  # A Wine folder of its own: its registry holds the machine's real keys, which the unit
  # tests, running beside it, leave alone only by convention.
  set_tests_properties(ExportUnderWine PROPERTIES TIMEOUT 600
                       ENVIRONMENT "TZ=UTC;WINEPREFIX=${WINE_PREFIX}-export;WINEDEBUG=-all")
endif()
