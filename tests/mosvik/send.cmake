mosvik_test(send_dialog_test GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/send_dialog_test.cpp
  LIBS mosvik_main_window mosvik_gui_test_support mosvik_test_support)
