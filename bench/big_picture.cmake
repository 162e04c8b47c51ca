# Measures through the picture memory probe of the tests: peak memory and time, each in a process of its own.
if(TARGET picture_memory_probe)
  mosvik_benchmark(big_picture_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/big_picture_bench.cpp
    LIBS mosvik_test_support)
  target_compile_definitions(big_picture_bench PRIVATE MOSVIK_PICTURE_MEMORY_PROBE="$<TARGET_FILE:picture_memory_probe>")
  add_dependencies(big_picture_bench picture_memory_probe)
endif()
