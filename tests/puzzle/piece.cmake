mosvik_test(piece_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/piece_test.cpp
  LIBS mosvik_puzzle mosvik_test_support)
