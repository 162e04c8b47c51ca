mosvik_test(player_payload_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/player_payload_test.cpp
  LIBS mosvik_game mosvik_test_support)

mosvik_test(web_page_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/web_page_test.cpp
  LIBS mosvik_game mosvik_test_support)
