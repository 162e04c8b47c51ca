# The web page template as a sub-build of the normal build: src/web is its own CMake project,
# configured with emscripten's emcmake, and its page lands beside the player stub (the main program
# finds both the same way) and is installed beside it. Nothing of this build's compiler settings
# (warnings aside) reaches the sub-build, so the sanitizer build's flags stay out of WebAssembly.
find_program(MOSVIK_EMCMAKE emcmake)
if(NOT MOSVIK_EMCMAKE)
  message(FATAL_ERROR "The web page needs emscripten (emcmake); install it (tools/install-deps.sh) "
                      "or configure with -DMOSVIK_WEB_PAGE=OFF")
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter)
include(ExternalProject)
set(MOSVIK_WEB_PAGE_FILE ${CMAKE_BINARY_DIR}/src/mosvik/mosvik-page.html)
set(MOSVIK_WEB_BUILD_DIR ${CMAKE_BINARY_DIR}/src/web)
# Debian's emscripten finds its JavaScript helpers (acorn) only through NODE_PATH. The compilers and
# flags a build of ours is configured with through the environment (CC=clang for the sanitizer
# build) are not emscripten's.
set(web_env ${CMAKE_COMMAND} -E env --unset=CC --unset=CXX --unset=CFLAGS --unset=CXXFLAGS
  --unset=LDFLAGS NODE_PATH=/usr/share/nodejs)
ExternalProject_Add(mosvik_web_page
  SOURCE_DIR ${PROJECT_SOURCE_DIR}/src/web
  BINARY_DIR ${MOSVIK_WEB_BUILD_DIR}
  CONFIGURE_COMMAND ${web_env} ${MOSVIK_EMCMAKE} ${CMAKE_COMMAND} -S ${PROJECT_SOURCE_DIR}/src/web
    -B ${MOSVIK_WEB_BUILD_DIR} -G ${CMAKE_GENERATOR} -DCMAKE_BUILD_TYPE=Release
    -DMOSVIK_WERROR=${MOSVIK_WERROR} -DMOSVIK_PAGE_OUTPUT=${MOSVIK_WEB_PAGE_FILE}
    -DPython3_EXECUTABLE=${Python3_EXECUTABLE}
  BUILD_COMMAND ${web_env} ${CMAKE_COMMAND} --build ${MOSVIK_WEB_BUILD_DIR}
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${MOSVIK_WEB_PAGE_FILE} ${MOSVIK_WEB_BUILD_DIR}/mosvik_core.js
    ${MOSVIK_WEB_BUILD_DIR}/mosvik_core.wasm
  USES_TERMINAL_BUILD OFF)
if(TARGET mosvik)
  add_dependencies(mosvik mosvik_web_page)
endif()
