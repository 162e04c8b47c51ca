# The real program on a real X server under a window manager (Xvfb and openbox).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME window_under_window_manager
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/window_manager_test.py $<TARGET_FILE:mosvik>)
add_test(NAME game_windows_under_window_manager
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/game_window_test.py $<TARGET_FILE:mosvik>)
add_test(NAME thumbnail_under_window_manager
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/thumbnail_window_test.py $<TARGET_FILE:mosvik>)
set_tests_properties(window_under_window_manager game_windows_under_window_manager thumbnail_under_window_manager
  PROPERTIES RUN_SERIAL TRUE)
mosvik_test_timeout(window_under_window_manager 120)
mosvik_test_timeout(thumbnail_under_window_manager 120)
# Its screen is 4096x3072 and the program cuts about 6000 pieces there.
mosvik_test_timeout(game_windows_under_window_manager 240)

# The player runs from a player file, which this helper writes with the game's own builder.
add_executable(make_player_file ${CMAKE_CURRENT_LIST_DIR}/make_player_file.cpp)
target_compile_options(make_player_file PRIVATE ${MOSVIK_WARNINGS})
target_link_libraries(make_player_file PRIVATE mosvik_game)
add_dependencies(make_player_file mosvik_player)
add_test(NAME player_window_under_window_manager
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/player_window_test.py
    $<TARGET_FILE:make_player_file> $<TARGET_FILE:mosvik_player>)
set_tests_properties(player_window_under_window_manager PROPERTIES RUN_SERIAL TRUE)
mosvik_test_timeout(player_window_under_window_manager 120)

# A game kept across SIGKILL, a clean exit and SIGTERM.
add_test(NAME recovery_under_window_manager
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/recovery_test.py $<TARGET_FILE:mosvik>)
set_tests_properties(recovery_under_window_manager PROPERTIES RUN_SERIAL TRUE)
mosvik_test_timeout(recovery_under_window_manager 240)

# Steady play: piece after piece dragged without a pause, the recovery file's writes watched and
# the program killed at random moments.
add_test(NAME recovery_steady_play_under_window_manager
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/recovery_steady_play_test.py $<TARGET_FILE:mosvik>)
set_tests_properties(recovery_steady_play_under_window_manager PROPERTIES RUN_SERIAL TRUE)
mosvik_test_timeout(recovery_steady_play_under_window_manager 300)

# The real program natively on Wayland: sway's headless back end, run (as sway insists) by an
# unprivileged user that the test makes when it runs as root.
add_test(NAME game_on_wayland
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/wayland_test.py $<TARGET_FILE:mosvik>)
set_tests_properties(game_on_wayland PROPERTIES RUN_SERIAL TRUE)
mosvik_test_timeout(game_on_wayland 240)
