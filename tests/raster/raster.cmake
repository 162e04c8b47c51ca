mosvik_test(raster_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/raster_ops_test.cpp ${CMAKE_CURRENT_LIST_DIR}/picture_files_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/hostile_files_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/jpeg_reader_test.cpp
  LIBS mosvik_raster mosvik_test_support)

# Reads one bitmap in a process of its own and reports the memory it took (Linux).
add_executable(bitmap_memory_probe ${CMAKE_CURRENT_LIST_DIR}/bitmap_memory_probe.cpp)
target_compile_options(bitmap_memory_probe PRIVATE ${MOSVIK_WARNINGS})
target_link_libraries(bitmap_memory_probe PRIVATE mosvik_raster)
target_compile_definitions(raster_test PRIVATE MOSVIK_BITMAP_MEMORY_PROBE="$<TARGET_FILE:bitmap_memory_probe>")
add_dependencies(raster_test bitmap_memory_probe)
