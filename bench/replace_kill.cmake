# Kills the writer helper of the tests at random moments and counts what it leaves behind.
if(TARGET replace_writer)
  mosvik_benchmark(replace_kill_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/replace_kill_bench.cpp
    LIBS mosvik_test_support)
  target_compile_definitions(replace_kill_bench PRIVATE MOSVIK_REPLACE_WRITER="$<TARGET_FILE:replace_writer>")
  add_dependencies(replace_kill_bench replace_writer)
endif()
