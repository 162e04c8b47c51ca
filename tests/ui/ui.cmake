add_library(mosvik_gui_test_support STATIC ${CMAKE_CURRENT_LIST_DIR}/gui_test_support.cpp)
target_include_directories(mosvik_gui_test_support PUBLIC ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(mosvik_gui_test_support PUBLIC mosvik_ui Qt6::Test)

mosvik_test(ui_widgets_test GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/widgets_test.cpp
  LIBS mosvik_ui mosvik_gui_test_support)

mosvik_test(main_window_test GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/main_window_test.cpp
  LIBS mosvik_main_window mosvik_gui_test_support mosvik_test_support)

mosvik_test(play_test GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/play_test.cpp
  LIBS mosvik_main_window mosvik_gui_test_support mosvik_test_support)

mosvik_test(keeping_games_test GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/keeping_games_test.cpp
  LIBS mosvik_main_window mosvik_gui_test_support mosvik_test_support)

mosvik_test(best_times_dialog_test GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/best_times_dialog_test.cpp
  LIBS mosvik_main_window mosvik_gui_test_support mosvik_test_support)

mosvik_test(windows_test GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/windows_test.cpp
  LIBS mosvik_main_window mosvik_gui_test_support mosvik_test_support)

mosvik_test(recovery_test GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/recovery_test.cpp
  LIBS mosvik_main_window mosvik_gui_test_support mosvik_test_support)

mosvik_test(scaled_window_test GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/scaled_window_test.cpp
  LIBS mosvik_main_window mosvik_gui_test_support mosvik_test_support)

mosvik_test(clock_window_test GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/clock_window_test.cpp
  LIBS mosvik_main_window mosvik_gui_test_support mosvik_test_support)

mosvik_test(user_data_test GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/user_data_test.cpp
  LIBS mosvik_main_window mosvik_gui_test_support mosvik_test_support)
