mosvik_test(puzzle_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/puzzle_test.cpp
  LIBS mosvik_puzzle mosvik_test_support)
