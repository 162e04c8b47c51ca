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

# The window in the user's language, started as a German desktop starts programs and as an English
# one; MOSVIK_EXPECTED_LANGUAGE tells the test which texts to expect. Registered whole, once per
# language: the environment is a list, which gtest_discover_tests cannot pass on.
add_executable(translation_test ${CMAKE_CURRENT_LIST_DIR}/translation_test.cpp)
target_compile_options(translation_test PRIVATE ${MOSVIK_WARNINGS})
target_link_libraries(translation_test PRIVATE mosvik_main_window mosvik_gui_test_support GTest::gtest
  GTest::gtest_main)
target_include_directories(translation_test PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR})
foreach(desktop "german;de_DE.UTF-8;de_DE:de;de" "english;en_US.UTF-8;en_US:en;en")
  list(GET desktop 0 name)
  list(GET desktop 1 lang)
  list(GET desktop 2 languages)
  list(GET desktop 3 expected)
  add_test(NAME translation_test_${name} COMMAND translation_test)
  set_tests_properties(translation_test_${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LANG=${lang};LANGUAGE=${languages};MOSVIK_EXPECTED_LANGUAGE=${expected}"
    ENVIRONMENT_MODIFICATION "LC_ALL=unset:;LC_MESSAGES=unset:")
  mosvik_test_timeout(translation_test_${name} 120)
endforeach()
