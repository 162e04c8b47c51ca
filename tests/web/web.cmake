# The web page in a real browser (headless chromium over its DevTools protocol), against the native
# core for the same puzzle and seed. Only when the page is built. In the sanitizer build the page is
# the same WebAssembly (the sub-build takes no sanitizer flags) and the native tool is sanitized, so
# the tests run there too.
if(MOSVIK_WEB_PAGE)
  add_executable(web_page_tool ${CMAKE_CURRENT_LIST_DIR}/web_page_tool.cpp)
  target_compile_options(web_page_tool PRIVATE ${MOSVIK_WARNINGS})
  target_link_libraries(web_page_tool PRIVATE mosvik_game)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_test(NAME web_page_in_browser
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/page_test.py
      --tool $<TARGET_FILE:web_page_tool> --template ${MOSVIK_WEB_PAGE_FILE})
  add_dependencies(web_page_tool mosvik_web_page)
  # Chromium takes both cores while it decodes the large pictures.
  set_tests_properties(web_page_in_browser PROPERTIES RUN_SERIAL TRUE)
  mosvik_test_timeout(web_page_in_browser 300)
endif()
