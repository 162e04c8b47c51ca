# The real program on a real X server under a window manager (Xvfb and openbox).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME window_under_window_manager
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/window_manager_test.py $<TARGET_FILE:mosvik>)
add_test(NAME game_windows_under_window_manager
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/game_window_test.py $<TARGET_FILE:mosvik>)
set_tests_properties(window_under_window_manager PROPERTIES TIMEOUT 120 RUN_SERIAL TRUE)
# Its screen is 4096x3072 and the program cuts about 6000 pieces there.
set_tests_properties(game_windows_under_window_manager PROPERTIES TIMEOUT 240 RUN_SERIAL TRUE)
