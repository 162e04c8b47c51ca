# Runs the real player program on player files written by the real builder.
if(TARGET mosvik_player)
  mosvik_test(player_process_test GUI
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/player_process_test.cpp
    LIBS mosvik_game mosvik_test_support Qt6::Core)
  target_compile_definitions(player_process_test PRIVATE MOSVIK_PLAYER_STUB="$<TARGET_FILE:mosvik_player>")
  add_dependencies(player_process_test mosvik_player)
endif()

if(TARGET mosvik_player_window)
  mosvik_test(player_window_test GUI
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/player_window_test.cpp
    LIBS mosvik_player_window mosvik_gui_test_support mosvik_test_support)
endif()
