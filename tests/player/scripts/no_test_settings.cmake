# Fails unless the shipped player stub (STUB) holds no name of a test setting while the test build
# of the player (PROBE) does, which shows the search would find one.
foreach(program STUB PROBE)
  file(STRINGS ${${program}} found REGEX "MOSVIK_PLAYER_REPORT")
  set(${program}_FOUND "${found}")
endforeach()
if(NOT PROBE_FOUND)
  message(FATAL_ERROR "the search finds nothing even in the test build: ${PROBE}")
endif()
if(STUB_FOUND)
  message(FATAL_ERROR "the shipped player reads a test setting: ${STUB_FOUND}")
endif()
