# The player with a test report watching it (see test_report.h): the player files that tests start
# as processes of their own are built on it. The shipped stub reads no test setting.
if(TARGET mosvik_player_window)
  add_executable(mosvik_player_probe ${CMAKE_CURRENT_LIST_DIR}/player_probe_main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_report.cpp ${CMAKE_CURRENT_LIST_DIR}/test_report.h)
  target_compile_options(mosvik_player_probe PRIVATE ${MOSVIK_WARNINGS})
  target_include_directories(mosvik_player_probe PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(mosvik_player_probe PRIVATE mosvik_player_window)

  # Runs the player program on player files written by the real builder.
  mosvik_test(player_process_test GUI
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/player_process_test.cpp
    LIBS mosvik_game mosvik_test_support Qt6::Core)
  target_compile_definitions(player_process_test PRIVATE MOSVIK_PLAYER_STUB="$<TARGET_FILE:mosvik_player_probe>")
  add_dependencies(player_process_test mosvik_player_probe)

  if(TARGET mosvik_player)
    add_test(NAME shipped_player_reads_no_test_setting
      COMMAND ${CMAKE_COMMAND} -DSTUB=$<TARGET_FILE:mosvik_player> -DPROBE=$<TARGET_FILE:mosvik_player_probe>
        -P ${CMAKE_CURRENT_LIST_DIR}/scripts/no_test_settings.cmake)
  endif()
endif()

if(TARGET mosvik_player_window)
  mosvik_test(player_window_test GUI
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/player_window_test.cpp
    LIBS mosvik_player_window mosvik_gui_test_support mosvik_test_support)
endif()
