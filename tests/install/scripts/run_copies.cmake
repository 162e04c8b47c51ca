# Run by the test program_copies_share_user_data (cmake -P). Copies of the program in different
# folders (the probe beside a mosvik.e32 and the default music, as in the build tree) keep their best
# times in one table in the user's data folder; a table beside a copy is carried over once; the
# default playlist a copy stored plays beside the copy that runs next, after its folder moved too;
# a track that cannot be opened is skipped with a status-bar notice. Arguments: WORK, PROBE, MUSIC.
file(REMOVE_RECURSE ${WORK})
set(home ${WORK}/home)
set(scores ${home}/data/Corvane/Mosvik/Scores)
set(first ${WORK}/first)
get_filename_component(probe_name ${PROBE} NAME)
file(MAKE_DIRECTORY ${home} ${first}/Scores)
file(COPY ${PROBE} DESTINATION ${first})
file(TOUCH ${first}/mosvik.e32)
file(GLOB tracks ${MUSIC}/mosvik*.mid)
file(COPY ${tracks} DESTINATION ${first})
# A table an older copy wrote beside itself.
file(WRITE ${first}/Scores/Scoreso.ini "[/pics/old.jpg]\r\n0= 2~ 3 (6 pieces)~Old~77\r\n")

function(run folder)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen HOME=${home} XDG_CONFIG_HOME=${home}/config
      XDG_DATA_HOME=${home}/data XDG_RUNTIME_DIR=${WORK} ${folder}/${probe_name} ${ARGN}
    RESULT_VARIABLE result OUTPUT_VARIABLE report ERROR_VARIABLE errors)
  message(STATUS "${folder}/${probe_name} ${ARGN}:\n${report}")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the probe failed (${result}):\n${errors}")
  endif()
  set(report "${report}" PARENT_SCOPE)
endfunction()

function(expect_lines report)
  foreach(line IN LISTS ARGN)
    string(FIND "${report}" "${line}\n" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "the probe did not report: ${line}")
    endif()
  endforeach()
endfunction()

function(expect_in file)
  file(READ ${file} text)
  foreach(wanted IN LISTS ARGN)
    string(FIND "${text}" "${wanted}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${file} does not hold ${wanted}:\n${text}")
    endif()
  endforeach()
endfunction()

# The first copy: its table is carried over, its best time goes to the user's table.
run(${first} record /pics/puzzle.jpg 4 3 Ann 100)
expect_lines("${report}" "program ${first}" "scores ${scores}" "recorded yes" "played ${first}/mosvik1.mid"
  "playlist ${first}/mosvik5.mid")
expect_in(${scores}/Scoresp.ini "[/pics/puzzle.jpg]" " 3~ 4 (12 pieces)~Ann~100")
expect_in(${scores}/Scoreso.ini "[/pics/old.jpg]" "~Old~77")
if(EXISTS ${first}/Scores/Scoresp.ini)
  message(FATAL_ERROR "a best time was written beside the program")
endif()
file(READ ${home}/config/Corvane/Mosvik.conf settings)
if(settings MATCHES "first/mosvik" OR NOT settings MATCHES "default:mosvik1.mid")
  message(FATAL_ERROR "the default tracks were stored by their folder:\n${settings}")
endif()

# Once: what the old table says later is not carried again.
file(WRITE ${first}/Scores/Scoreso.ini "[/pics/old.jpg]\r\n0= 2~ 3 (6 pieces)~Old~5\r\n")
run(${first} report)
expect_in(${scores}/Scoreso.ini "~Old~77")

# The program's folder moves: a copy elsewhere, the first one gone.
set(second ${WORK}/elsewhere/mosvik)
file(MAKE_DIRECTORY ${second})
file(GLOB program_files ${first}/*)
list(FILTER program_files EXCLUDE REGEX "/Scores$")
file(COPY ${program_files} DESTINATION ${second})
file(REMOVE_RECURSE ${first})
run(${second} record /pics/puzzle.jpg 6 5 Bob 200)
expect_lines("${report}" "program ${second}" "scores ${scores}" "recorded yes" "played ${second}/mosvik1.mid"
  "playlist ${second}/mosvik1.mid")
expect_in(${scores}/Scoresp.ini " 3~ 4 (12 pieces)~Ann~100" " 5~ 6 (30 pieces)~Bob~200")

# A default track that went missing is skipped, and the status bar says which.
file(REMOVE ${second}/mosvik1.mid)
run(${second} report)
expect_lines("${report}" "played ${second}/mosvik2.mid")
string(FIND "${report}" "notice " at)
string(FIND "${report}" "${second}/mosvik1.mid" named)
if(at EQUAL -1 OR named EQUAL -1 OR NOT report MATCHES "notice [^\n]*mosvik1.mid[^\n]*skipped")
  message(FATAL_ERROR "no notice named the missing track")
endif()
