# The main program's windows and dialogs (src/mosvik).
mosvik_test(main_window_test GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/main_window_test.cpp
  LIBS mosvik_main_window mosvik_gui_test_support mosvik_test_support)

mosvik_test(play_test GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/play_test.cpp
  LIBS mosvik_main_window mosvik_gui_test_support mosvik_test_support)

mosvik_test(keeping_games_test GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/keeping_games_test.cpp
  LIBS mosvik_main_window mosvik_gui_test_support mosvik_test_support)

mosvik_test(best_times_dialog_test GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/best_times_dialog_test.cpp
  LIBS mosvik_main_window mosvik_gui_test_support mosvik_test_support)

mosvik_test(windows_test GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/windows_test.cpp
  LIBS mosvik_main_window mosvik_gui_test_support mosvik_test_support)

mosvik_test(recovery_test GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/recovery_test.cpp
  LIBS mosvik_main_window mosvik_gui_test_support mosvik_test_support)

mosvik_test(scaled_window_test GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/scaled_window_test.cpp
  LIBS mosvik_main_window mosvik_gui_test_support mosvik_test_support)

mosvik_test(clock_window_test GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/clock_window_test.cpp
  LIBS mosvik_main_window mosvik_gui_test_support mosvik_test_support)

mosvik_test(user_data_test GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/user_data_test.cpp
  LIBS mosvik_main_window mosvik_gui_test_support mosvik_test_support)

mosvik_test(music_dialog_test GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/music_dialog_test.cpp
  LIBS mosvik_music_dialog mosvik_gui_test_support)

# The real main window idle without music, with FluidSynth on ALSA's null device: each case sits
# half a minute in the event loop.
mosvik_test(idle_test GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/idle_test.cpp
  LIBS mosvik_main_window mosvik_gui_test_support mosvik_test_support)
target_compile_definitions(idle_test PRIVATE MOSVIK_MUSIC_FOLDER="${PROJECT_SOURCE_DIR}/data/music")
