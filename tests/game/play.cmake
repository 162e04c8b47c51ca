mosvik_test(play_surface_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/play_surface_test.cpp ${CMAKE_CURRENT_LIST_DIR}/clock_test.cpp
  LIBS mosvik_game mosvik_test_support)
