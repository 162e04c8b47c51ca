add_library(mosvik_test_support STATIC ${CMAKE_CURRENT_LIST_DIR}/test_files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/save_targets.cpp ${CMAKE_CURRENT_LIST_DIR}/jpeg_scans.cpp
  ${CMAKE_CURRENT_LIST_DIR}/big_pictures.cpp)
if(UNIX)
  target_sources(mosvik_test_support PRIVATE ${CMAKE_CURRENT_LIST_DIR}/child_process.cpp
    ${CMAKE_CURRENT_LIST_DIR}/killed_writer.cpp)
endif()
target_include_directories(mosvik_test_support PUBLIC ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(mosvik_test_support PUBLIC mosvik_raster JPEG::JPEG ZLIB::ZLIB)
