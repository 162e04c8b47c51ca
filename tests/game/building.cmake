mosvik_test(building_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/building_test.cpp
  LIBS mosvik_game mosvik_test_support)
