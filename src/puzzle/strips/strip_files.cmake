# The strip files and their numbers, for the desktop build and the web page's build alike: sets
# MOSVIK_STRIP_NUMBERS, MOSVIK_STRIP_SCALES, MOSVIK_STRIP_DIR and MOSVIK_STRIP_FILES.
set(MOSVIK_STRIP_NUMBERS)
foreach(base 151 161 171 181)
  foreach(offset RANGE 0 7)
    math(EXPR mask "${base} + ${offset}")
    math(EXPR shade "${mask} + 100")
    list(APPEND MOSVIK_STRIP_NUMBERS ${mask} ${shade})
  endforeach()
endforeach()

get_filename_component(MOSVIK_STRIP_DIR ${CMAKE_CURRENT_LIST_DIR}/../../../data/strips ABSOLUTE)
set(MOSVIK_STRIP_SCALES 1 2 3)
set(MOSVIK_STRIP_FILES)
foreach(scale IN LISTS MOSVIK_STRIP_SCALES)
  set(sub "")
  if(NOT scale EQUAL 1)
    set(sub "x${scale}/")
  endif()
  foreach(number IN LISTS MOSVIK_STRIP_NUMBERS)
    list(APPEND MOSVIK_STRIP_FILES ${MOSVIK_STRIP_DIR}/${sub}${number}.bmp)
  endforeach()
endforeach()

