mosvik_test(music_player_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/music_player_test.cpp
  LIBS mosvik_music)

mosvik_test(music_fluidsynth_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fluidsynth_test.cpp
  LIBS mosvik_music mosvik_test_support)
target_compile_definitions(music_fluidsynth_test PRIVATE
  MOSVIK_MUSIC_FOLDER="${PROJECT_SOURCE_DIR}/data/music")

# The committed default music must be what the generator writes.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME music_files_up_to_date
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/make_music.py
    --out ${CMAKE_CURRENT_BINARY_DIR}/music_generated --compare ${PROJECT_SOURCE_DIR}/data/music)
set_tests_properties(music_files_up_to_date PROPERTIES LABELS source_tree)
