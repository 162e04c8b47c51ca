# The real program on a real X server under a window manager (Xvfb and openbox).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME window_under_window_manager
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/window_manager_test.py $<TARGET_FILE:mosvik>)
set_tests_properties(window_under_window_manager PROPERTIES TIMEOUT 120 RUN_SERIAL TRUE)
