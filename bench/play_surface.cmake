mosvik_benchmark(play_surface_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/play_surface_bench.cpp
  LIBS mosvik_game mosvik_test_support)
