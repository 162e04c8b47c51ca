# The web page's speed against the native core's (bench/web_page_bench.py runs both).
if(MOSVIK_WEB_PAGE)
  add_executable(web_page_native ${CMAKE_CURRENT_LIST_DIR}/web_page_native.cpp)
  target_compile_options(web_page_native PRIVATE ${MOSVIK_WARNINGS})
  target_link_libraries(web_page_native PRIVATE mosvik_game)
endif()
