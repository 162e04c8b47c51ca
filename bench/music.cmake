mosvik_benchmark(music_memory_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/music_memory_bench.cpp
  LIBS mosvik_music)
target_compile_definitions(music_memory_bench PRIVATE MOSVIK_MUSIC_FOLDER="${PROJECT_SOURCE_DIR}/data/music")
