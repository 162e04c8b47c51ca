if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND TARGET mosvik_ui)
  # Opens one picture in a process of its own and reports the memory it took.
  add_executable(picture_memory_probe ${CMAKE_CURRENT_LIST_DIR}/picture_memory_probe.cpp)
  target_compile_options(picture_memory_probe PRIVATE ${MOSVIK_WARNINGS})
  target_include_directories(picture_memory_probe PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(picture_memory_probe PRIVATE mosvik_ui)

  mosvik_test(big_picture_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/big_picture_test.cpp
    LIBS mosvik_test_support)
  target_compile_definitions(big_picture_test PRIVATE MOSVIK_PICTURE_MEMORY_PROBE="$<TARGET_FILE:picture_memory_probe>")
  add_dependencies(big_picture_test picture_memory_probe)
endif()
