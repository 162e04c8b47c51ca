# The desktop files pass their validators; an installation into a staging folder runs and finds
# its files where it was installed.
find_program(MOSVIK_DESKTOP_FILE_VALIDATE desktop-file-validate REQUIRED)
find_program(MOSVIK_APPSTREAMCLI appstreamcli REQUIRED)
add_test(NAME desktop_file_valid
  COMMAND ${MOSVIK_DESKTOP_FILE_VALIDATE} ${PROJECT_SOURCE_DIR}/data/desktop/org.example.Mosvik.desktop)
add_test(NAME metainfo_valid
  COMMAND ${MOSVIK_APPSTREAMCLI} validate --no-net ${PROJECT_SOURCE_DIR}/data/desktop/org.example.Mosvik.metainfo.xml)
set_tests_properties(desktop_file_valid metainfo_valid PROPERTIES LABELS source_tree)

add_executable(installed_probe ${CMAKE_CURRENT_LIST_DIR}/installed_probe.cpp)
target_compile_options(installed_probe PRIVATE ${MOSVIK_WARNINGS})
target_include_directories(installed_probe PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(installed_probe PRIVATE mosvik_main_window)
# Installs what the build made; the program and the stub must exist.
add_dependencies(installed_probe mosvik mosvik_player)

add_test(NAME installed_program_finds_its_files
  COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR} -DWORK=${CMAKE_CURRENT_BINARY_DIR}/installed
    -DPROBE=$<TARGET_FILE:installed_probe> -P ${CMAKE_CURRENT_LIST_DIR}/scripts/run_installed.cmake)
mosvik_test_timeout(installed_program_finds_its_files 120)

mosvik_test(program_files_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/program_files_test.cpp
  LIBS mosvik_ui mosvik_test_support)

add_executable(copies_probe ${CMAKE_CURRENT_LIST_DIR}/copies_probe.cpp)
target_compile_options(copies_probe PRIVATE ${MOSVIK_WARNINGS})
target_include_directories(copies_probe PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(copies_probe PRIVATE mosvik_main_window)

add_test(NAME program_copies_share_user_data
  COMMAND ${CMAKE_COMMAND} -DWORK=${CMAKE_CURRENT_BINARY_DIR}/copies -DPROBE=$<TARGET_FILE:copies_probe>
    -DMUSIC=${PROJECT_SOURCE_DIR}/data/music -P ${CMAKE_CURRENT_LIST_DIR}/scripts/run_copies.cmake)
mosvik_test_timeout(program_copies_share_user_data 120)
