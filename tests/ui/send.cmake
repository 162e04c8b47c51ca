mosvik_test(form_exe_test GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/form_exe_test.cpp
  LIBS mosvik_main_window mosvik_gui_test_support mosvik_test_support)
