mosvik_test(music_player_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/music_player_test.cpp
  LIBS mosvik_music)

mosvik_test(music_fluidsynth_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/music_fluidsynth_test.cpp
  LIBS mosvik_music mosvik_test_support)
target_compile_definitions(music_fluidsynth_test PRIVATE
  MOSVIK_MUSIC_FOLDER="${PROJECT_SOURCE_DIR}/data/music")

mosvik_test(music_dialog_test GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/music_dialog_test.cpp
  LIBS mosvik_music_dialog mosvik_gui_test_support)

# The committed default music must be what the generator writes.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME music_files_up_to_date
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/make_music.py
    --out ${CMAKE_CURRENT_BINARY_DIR}/music_generated --compare ${PROJECT_SOURCE_DIR}/data/music)
set_tests_properties(music_files_up_to_date PROPERTIES LABELS source_tree)

# The real main window idle without music, with FluidSynth on ALSA's null device: each case sits
# half a minute in the event loop.
mosvik_test(idle_test GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/idle_test.cpp
  LIBS mosvik_main_window mosvik_gui_test_support mosvik_test_support)
target_compile_definitions(idle_test PRIVATE MOSVIK_MUSIC_FOLDER="${PROJECT_SOURCE_DIR}/data/music")
