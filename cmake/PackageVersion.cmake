# PACKAGE_VERSION (and PACKAGE_COMMIT, PACKAGE_DATE, PACKAGE_EPOCH) of the Debian package and
# the Windows .zip.
# Every commit makes a newer package: the commits counted since the first, and the commit.
# Outside a git checkout the project's own version stands alone.
execute_process(COMMAND git rev-list --count HEAD WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                OUTPUT_VARIABLE commit_count OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE no_count)
execute_process(COMMAND git log -1 --format=%h%n%cD%n%ct WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                OUTPUT_VARIABLE last_commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE no_log)
if(no_count OR no_log OR commit_count STREQUAL "")
  set(PACKAGE_VERSION ${PROJECT_VERSION})
  string(TIMESTAMP PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
  string(TIMESTAMP PACKAGE_EPOCH "%s" UTC)
  set(PACKAGE_COMMIT "")
else()
  string(REPLACE "\n" ";" last_commit "${last_commit}")
  list(GET last_commit 0 PACKAGE_COMMIT)
  list(GET last_commit 1 PACKAGE_DATE)
  list(GET last_commit 2 PACKAGE_EPOCH)
  set(PACKAGE_VERSION "${PROJECT_VERSION}+git${commit_count}.${PACKAGE_COMMIT}")
endif()
