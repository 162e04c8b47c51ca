mosvik_test(persistence_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/saved_game_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/best_times_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/settings_test.cpp
  LIBS mosvik_game mosvik_test_support)

# Two copies of this program record into one table at once in the persistence test.
add_executable(best_times_recorder ${CMAKE_CURRENT_LIST_DIR}/best_times_recorder.cpp)
target_compile_options(best_times_recorder PRIVATE ${MOSVIK_WARNINGS})
target_link_libraries(best_times_recorder PRIVATE mosvik_game)
target_compile_definitions(persistence_test PRIVATE
  MOSVIK_BEST_TIMES_RECORDER="$<TARGET_FILE:best_times_recorder>")
add_dependencies(persistence_test best_times_recorder)
