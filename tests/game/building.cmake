mosvik_test(building_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/building_test.cpp
  LIBS mosvik_game mosvik_test_support)
mosvik_test(piece_layout_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/piece_layout_test.cpp ${CMAKE_CURRENT_LIST_DIR}/piece_cut_test.cpp
  LIBS mosvik_game mosvik_test_support)
