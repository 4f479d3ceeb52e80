# cmake -DREADME=README.md -DOUTPUT=README-windows.txt -DVERSION=... -P WindowsReadme.cmake
# Writes README.md's section "## On Windows" (to the next "## " heading) with Windows' line
# ends, so that Notepad on any Windows shows it as lines.
file(READ ${README} readme)
string(FIND "${readme}" "\n## On Windows\n" start)
if(start EQUAL -1)
  message(FATAL_ERROR "README.md has no section \"## On Windows\"")
endif()
math(EXPR start "${start} + 1")
string(SUBSTRING "${readme}" ${start} -1 section)
string(FIND "${section}" "\n## " end)
if(NOT end EQUAL -1)
  string(SUBSTRING "${section}" 0 ${end} section)
endif()
string(REGEX REPLACE "^## On Windows\n" "Clockferry and Rostermill ${VERSION} on Windows\n" section "${section}")
string(REPLACE "\n" "\r\n" section "${section}\n")
file(WRITE ${OUTPUT} "${section}")
