mosvik_test(outline_strips_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/outline_strips_test.cpp LIBS mosvik_puzzle)
