mosvik_test(persistence_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/saved_game_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/best_times_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/settings_test.cpp
  LIBS mosvik_game mosvik_test_support)
