find_program(MOSVIK_PDFTOPPM pdftoppm REQUIRED)
mosvik_test(print_test GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/print_test.cpp
  LIBS mosvik_main_window mosvik_gui_test_support mosvik_test_support)
target_compile_definitions(print_test PRIVATE MOSVIK_PDFTOPPM="${MOSVIK_PDFTOPPM}")
