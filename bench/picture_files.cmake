mosvik_benchmark(picture_files_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/picture_files_bench.cpp
  LIBS mosvik_raster mosvik_test_support)
