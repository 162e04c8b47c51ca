# The desktop program: printing, where the program finds its own files, and what `cmake --install`
# puts where (GNUInstallDirs). Included after the program's targets exist.
include(GNUInstallDirs)

set(MOSVIK_APP_ID org.example.Mosvik)
# The program's own files: the player stub, the default music and the help.
set(MOSVIK_INSTALL_DATA_DIR ${CMAKE_INSTALL_DATADIR}/mosvik)

# The installed data folder, absolute and as seen from the installed executable; the second lets an
# installation work under another prefix than the one configured.
file(RELATIVE_PATH MOSVIK_DATA_FROM_BINARIES ${CMAKE_INSTALL_FULL_BINDIR}
  ${CMAKE_INSTALL_FULL_DATADIR}/mosvik)
set(MOSVIK_INSTALLED_DATA_FOLDER ${CMAKE_INSTALL_FULL_DATADIR}/mosvik)
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/ui/install_paths.h @ONLY CONTENT [[
#pragma once

// Where an installation puts the program's own files; written by cmake/Install.cmake.
#define MOSVIK_INSTALLED_DATA_FOLDER "@MOSVIK_INSTALLED_DATA_FOLDER@"
#define MOSVIK_DATA_FROM_BINARIES "@MOSVIK_DATA_FROM_BINARIES@"
]])

# Printing needs Qt's print support, which the player stub does without.
mosvik_library(mosvik_print
  SOURCES ${PROJECT_SOURCE_DIR}/src/ui/print_play_area.cpp
  LIBS mosvik_ui Qt6::PrintSupport)
target_link_libraries(mosvik_main_window PUBLIC mosvik_print)

install(TARGETS mosvik RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS mosvik_player RUNTIME DESTINATION ${MOSVIK_INSTALL_DATA_DIR})
if(MOSVIK_WEB_PAGE)
  install(FILES ${MOSVIK_WEB_PAGE_FILE} DESTINATION ${MOSVIK_INSTALL_DATA_DIR})
endif()
file(GLOB MOSVIK_INSTALLED_MUSIC CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/music/*.mid)
install(FILES ${MOSVIK_INSTALLED_MUSIC} DESTINATION ${MOSVIK_INSTALL_DATA_DIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/help/ DESTINATION ${MOSVIK_INSTALL_DATA_DIR}/help)

set(MOSVIK_DESKTOP_DIR ${PROJECT_SOURCE_DIR}/data/desktop)
install(FILES ${MOSVIK_DESKTOP_DIR}/${MOSVIK_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${MOSVIK_DESKTOP_DIR}/${MOSVIK_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${MOSVIK_DESKTOP_DIR}/${MOSVIK_APP_ID}.mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
  RENAME ${MOSVIK_APP_ID}.xml)
install(FILES ${MOSVIK_DESKTOP_DIR}/icons/mosvik.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 32 48 64 128 256)
  install(FILES ${MOSVIK_DESKTOP_DIR}/icons/mosvik-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME mosvik.png)
endforeach()

# Straight into a live system (no DESTDIR), the desktop learns of the new saved-game type and the
# menu entry at once; packagers run these in their own triggers. Missing tools are no failure.
install(CODE "
  if(\"\$ENV{DESTDIR}\" STREQUAL \"\")
    find_program(MOSVIK_UPDATE_MIME update-mime-database)
    find_program(MOSVIK_UPDATE_DESKTOP update-desktop-database)
    if(MOSVIK_UPDATE_MIME)
      execute_process(COMMAND \${MOSVIK_UPDATE_MIME} \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/mime\")
    endif()
    if(MOSVIK_UPDATE_DESKTOP)
      execute_process(COMMAND \${MOSVIK_UPDATE_DESKTOP} -q
        \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\")
    endif()
  endif()
")
