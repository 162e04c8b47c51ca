if(UNIX)
  # Helper programs the tests run in processes of their own, to kill them at will.
  add_executable(file_lock_holder ${CMAKE_CURRENT_LIST_DIR}/file_lock_holder.cpp)
  target_compile_options(file_lock_holder PRIVATE ${MOSVIK_WARNINGS})
  target_link_libraries(file_lock_holder PRIVATE mosvik_files)

  # Writes through QSaveFile too, for the comparison in bench/replace_kill_bench.
  add_executable(replace_writer ${CMAKE_CURRENT_LIST_DIR}/replace_writer.cpp)
  target_compile_options(replace_writer PRIVATE ${MOSVIK_WARNINGS})
  target_include_directories(replace_writer PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(replace_writer PRIVATE mosvik_files Qt6::Core)

  mosvik_test(files_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/file_lock_test.cpp ${CMAKE_CURRENT_LIST_DIR}/replaced_file_kill_test.cpp
    LIBS mosvik_files mosvik_test_support)
  target_compile_definitions(files_test PRIVATE MOSVIK_FILE_LOCK_HOLDER="$<TARGET_FILE:file_lock_holder>"
    MOSVIK_REPLACE_WRITER="$<TARGET_FILE:replace_writer>")
  add_dependencies(files_test file_lock_holder replace_writer)
endif()
