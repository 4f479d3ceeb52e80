# Run at install time, when the prefix is known (cpack installs with /usr): the files that
# name folders of the installation. Expects PACKAGING_DIR and PROGRAM_NAMES to be set.
set(prefix "${CMAKE_INSTALL_PREFIX}")
set(root "$ENV{DESTDIR}")
# The Debian layout under /usr: state in /var, units where systemd's own packages put them.
# Any other prefix keeps everything under itself.
if(prefix STREQUAL "/usr")
  set(state_dir "/var/lib/clockferry")
  set(unit_dir "/lib/systemd/system")
else()
  set(state_dir "${prefix}/var/lib/clockferry")
  set(unit_dir "${prefix}/lib/systemd/system")
endif()
set(program_dir "${prefix}/lib/clockferry")
set(doc_dir "${prefix}/share/doc/clockferry")

file(WRITE "${root}${program_dir}/Folders.INI"
     "[Folders]\r\nSettings=${state_dir}\r\nRegistry=${state_dir}/hklm\r\n")

# The command-line programs on PATH; each resolves its link to find the others.
file(MAKE_DIRECTORY "${root}${prefix}/bin")
foreach(program clockferry rostermill)
  file(CREATE_LINK "../lib/clockferry/${program}" "${root}${prefix}/bin/${program}" SYMBOLIC)
endforeach()

file(MAKE_DIRECTORY "${root}${prefix}/share/applications")
foreach(entry IN ITEMS "Clockferry|clockferry|Export BioStar door events as clock lines"
                       "Rostermill|rostermill|Import BioStar staff into the attendance database")
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 icon)
  list(GET parts 2 comment)
  file(WRITE "${root}${prefix}/share/applications/${icon}.desktop"
"[Desktop Entry]
Type=Application
Name=${name}
Comment=${comment}
Exec=${program_dir}/${name}
Icon=${icon}
Terminal=false
Categories=Office;
Keywords=BioStar;attendance;clocking;
")
endforeach()

execute_process(COMMAND "${PACKAGING_DIR}/render-units" "${root}${unit_dir}" "${prefix}/bin" "${state_dir}" "${doc_dir}"
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "the systemd units could not be written")
endif()
