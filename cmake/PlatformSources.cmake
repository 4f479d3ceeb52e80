# platform_sources(<variable> <file.cpp>...): the files of the current folder as the target
# builds them. For Windows a file with the same name in win32/ replaces the POSIX one, and
# every other file in win32/ is added; the POSIX list stays exactly as given.
function(platform_sources variable)
  set(sources)
  foreach(file IN LISTS ARGN)
    if(WIN32 AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/win32/${file})
      list(APPEND sources win32/${file})
    else()
      list(APPEND sources ${file})
    endif()
  endforeach()
  if(WIN32)
    # CONFIGURE_DEPENDS: a Windows file added later reconfigures, and so replaces its
    # POSIX twin, at the next build.
    file(GLOB windows_only RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/win32/*.cpp)
    list(APPEND sources ${windows_only})
    list(REMOVE_DUPLICATES sources)
  endif()
  set(${variable} ${sources} PARENT_SCOPE)
endfunction()
