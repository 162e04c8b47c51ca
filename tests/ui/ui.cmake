add_library(mosvik_gui_test_support STATIC ${CMAKE_CURRENT_LIST_DIR}/gui_test_support.cpp)
target_include_directories(mosvik_gui_test_support PUBLIC ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(mosvik_gui_test_support PUBLIC mosvik_ui Qt6::Test)

mosvik_test(ui_widgets_test GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/widgets_test.cpp
  LIBS mosvik_ui mosvik_gui_test_support)

# The music code (src/ui/music) has its tests in a folder of their own.
include(${CMAKE_CURRENT_LIST_DIR}/music/music.cmake)
