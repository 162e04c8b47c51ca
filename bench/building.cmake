mosvik_benchmark(building_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/building_bench.cpp
  LIBS mosvik_game mosvik_test_support)
target_include_directories(building_bench PRIVATE ${PROJECT_SOURCE_DIR})
