mosvik_benchmark(recovery_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/recovery_bench.cpp
  LIBS mosvik_main_window mosvik_test_support)
target_include_directories(recovery_bench PRIVATE ${PROJECT_SOURCE_DIR})
