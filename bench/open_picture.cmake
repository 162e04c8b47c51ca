mosvik_benchmark(open_picture_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/open_picture_bench.cpp
  LIBS mosvik_game mosvik_test_support)
target_include_directories(open_picture_bench PRIVATE ${PROJECT_SOURCE_DIR})
