# Run by the test installed_program_finds_its_files (cmake -P); kept out of tests/*/ so the test
# lists do not include it.
# Installs the build into WORK/root with prefix /usr (as a package would stage it), checks where the
# files went, then runs the main window from there through installed_probe (copied beside the
# installed program) and checks what it found. Arguments: BUILD, WORK, PROBE.
set(root ${WORK}/root)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/scratch ${WORK}/home)

execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${root} ${CMAKE_COMMAND} --install ${BUILD} --prefix /usr
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${output}")
endif()

set(data ${root}/usr/share/mosvik)
foreach(file
    usr/bin/mosvik
    usr/share/mosvik/mosvik.e32
    usr/share/mosvik/mosvik1.mid usr/share/mosvik/mosvik5.mid
    usr/share/mosvik/help/index.html
    usr/share/applications/org.example.Mosvik.desktop
    usr/share/metainfo/org.example.Mosvik.metainfo.xml
    usr/share/mime/packages/org.example.Mosvik.xml
    usr/share/icons/hicolor/scalable/apps/mosvik.svg)
  if(NOT EXISTS ${root}/${file})
    message(FATAL_ERROR "not installed: /${file}")
  endif()
endforeach()
foreach(program usr/bin/mosvik usr/share/mosvik/mosvik.e32)
  file(GET_RUNTIME_DEPENDENCIES EXECUTABLES ${root}/${program} RESOLVED_DEPENDENCIES_VAR ignored
    UNRESOLVED_DEPENDENCIES_VAR unresolved)
  if(unresolved)
    message(FATAL_ERROR "/${program} needs libraries that cannot be found: ${unresolved}")
  endif()
endforeach()
# The build tree's copies stay behind: nothing of the program's own files goes into the binaries.
if(EXISTS ${root}/usr/bin/mosvik.e32 OR EXISTS ${root}/usr/bin/help)
  message(FATAL_ERROR "program files installed into the binaries folder")
endif()

get_filename_component(probe_name ${PROBE} NAME)
file(COPY ${PROBE} DESTINATION ${root}/usr/bin)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen HOME=${WORK}/home
    XDG_CONFIG_HOME=${WORK}/home/config XDG_DATA_HOME=${WORK}/home/data XDG_DATA_DIRS=${root}/usr/share
    ${root}/usr/bin/${probe_name} ${WORK}/scratch/picture.bmp ${WORK}/scratch
  RESULT_VARIABLE result OUTPUT_VARIABLE report ERROR_VARIABLE errors)
message(STATUS "installed_probe reports:\n${report}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "installed_probe failed (${result}):\n${errors}")
endif()

set(expected
  "data ${data}\n"
  "stub found ${data}/mosvik.e32\n"
  "music found ${data}/mosvik1.mid\n"
  "music found ${data}/mosvik5.mid\n"
  "help found ${data}/help/index.html\n"
  "icon 16x16 16x16\n" "icon 32x32 32x32\n" "icon 48x48 48x48\n" "icon 64x64 64x64\n"
  "icon 128x128 128x128\n" "icon 256x256 256x256\n"
  "desktop found\n"
  "mime-by-name application/x-mosvik-game\n"
  "mime-by-content application/x-mosvik-game\n"
  "opened ${WORK}/scratch/picture.bmp\n"
  "window-folder ${data}\n"
  "window-music ${data}/mosvik1.mid\n")
foreach(line IN LISTS expected)
  string(FIND "${report}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "installed_probe did not report: ${line}")
  endif()
endforeach()
if(report MATCHES "\nbox " OR NOT report MATCHES "\npieces [1-9]")
  message(FATAL_ERROR "the picture was not cut into pieces")
endif()
