mosvik_test(raster_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/raster_ops_test.cpp ${CMAKE_CURRENT_LIST_DIR}/picture_files_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/hostile_files_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/jpeg_reader_test.cpp
  LIBS mosvik_raster mosvik_test_support)
