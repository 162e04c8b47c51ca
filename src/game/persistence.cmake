# Saved games, best-times tables, the profile-file module and the stored settings.
target_sources(mosvik_game PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/profile_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/saved_game.cpp
  ${CMAKE_CURRENT_LIST_DIR}/saved_game_record.cpp
  ${CMAKE_CURRENT_LIST_DIR}/best_times.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings.cpp)
target_link_libraries(mosvik_game PUBLIC Qt6::Core)
