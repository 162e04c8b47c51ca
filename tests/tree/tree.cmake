# Checks of the source tree itself: the committed generated files are what their generators write,
# and every C++ file is formatted with the committed .clang-format.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME outline_strips_up_to_date COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/make_strips.py --check)
set_tests_properties(outline_strips_up_to_date PROPERTIES LABELS source_tree)

find_program(MOSVIK_CLANG_FORMAT NAMES clang-format-14 clang-format)
if(MOSVIK_CLANG_FORMAT)
  add_test(NAME source_format
    COMMAND ${CMAKE_COMMAND} -DCLANG_FORMAT=${MOSVIK_CLANG_FORMAT} -DROOT=${PROJECT_SOURCE_DIR}
      -P ${PROJECT_SOURCE_DIR}/cmake/CheckFormat.cmake)
  set_tests_properties(source_format PROPERTIES LABELS source_tree)
endif()

# The translations hold every text of the sources, translated, with their placeholders.
add_test(NAME translations_complete
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/tree/translations_check.py
    --lupdate $<TARGET_FILE:Qt6::lupdate> --root ${PROJECT_SOURCE_DIR} -- ${MOSVIK_LUPDATE_OPTIONS})
set_tests_properties(translations_complete PROPERTIES LABELS source_tree TIMEOUT 60)
