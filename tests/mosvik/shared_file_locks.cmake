if(UNIX AND TARGET mosvik_main_window)
  mosvik_test(shared_file_locks_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/shared_file_locks_test.cpp
    LIBS mosvik_main_window mosvik_test_support)
  target_compile_definitions(shared_file_locks_test PRIVATE
    MOSVIK_FILE_LOCK_HOLDER="$<TARGET_FILE:file_lock_holder>")
  add_dependencies(shared_file_locks_test file_lock_holder)
endif()
