# Replays the fuzz targets' committed seeds and reproducers through each target's entry point,
# built with the ordinary compiler and no libFuzzer, as one CTest test per target.
foreach(target IN ITEMS saved_game best_times picture player_payload)
  add_executable(replay_${target} ${PROJECT_SOURCE_DIR}/fuzz/fuzz_${target}.cpp
                                  ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp)
  target_compile_options(replay_${target} PRIVATE ${MOSVIK_WARNINGS})
  target_link_libraries(replay_${target} PRIVATE mosvik_game)
  add_test(NAME fuzz_replay_${target} COMMAND replay_${target} ${PROJECT_SOURCE_DIR}/fuzz/seeds/${target})
  mosvik_test_timeout(fuzz_replay_${target} 120)
endforeach()
