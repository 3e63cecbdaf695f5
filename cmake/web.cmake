# The WebAssembly build (emscripten): the engine, the headless backend's
# virtual clock and memory display, and the web backend, linked into
# quild.js / quild.wasm for a page (src/web/page). It needs no library from
# outside: pictures come decoded by `quild --export-web`, the soundtrack is
# decoded by the browser, and seek snapshots are kept unpacked.
#
#   bash scripts/web     configures the `web` preset, builds, leaves build/web/

set(QUILD_WEB_FLAGS -O3 -msimd128)
add_compile_options(${QUILD_WEB_FLAGS} -include ${CMAKE_SOURCE_DIR}/src/web/compat.h)

file(GLOB_RECURSE QUILD_WEB_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/src/core/*.cpp
  ${CMAKE_SOURCE_DIR}/src/events/*.cpp
  ${CMAKE_SOURCE_DIR}/src/effect_api/*.cpp
  ${CMAKE_SOURCE_DIR}/src/mixer/*.cpp
  ${CMAKE_SOURCE_DIR}/src/effects/*.cpp
  ${CMAKE_SOURCE_DIR}/src/render3d/*.cpp
  ${CMAKE_SOURCE_DIR}/src/live/*.cpp
  ${CMAKE_SOURCE_DIR}/src/output/*.cpp
  ${CMAKE_SOURCE_DIR}/src/shell/*.cpp
  ${CMAKE_SOURCE_DIR}/src/resources/*.cpp
  ${CMAKE_SOURCE_DIR}/src/web/*.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/web/*.cpp)
# The show's own files; none of its features (the page runs none).
file(GLOB QUILD_WEB_SYNC CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/sync/*.cpp
     ${CMAKE_SOURCE_DIR}/src/show/*.cpp)
file(GLOB QUILD_WEB_PLATFORM CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/src/platform/*.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/headless/*.cpp)
list(APPEND QUILD_WEB_SOURCES ${QUILD_WEB_SYNC} ${QUILD_WEB_PLATFORM})
# What needs a library the browser build has not: libjpeg (pictures arrive
# decoded), zstd (snapshots stay unpacked). Nothing of src/media/ is built:
# the browser decodes the soundtrack, and no frames are written to files.
list(FILTER QUILD_WEB_SOURCES EXCLUDE REGEX
  "src/resources/(jpeg|image_encode)\\.cpp$|src/shell/snapshot_pack\\.cpp$")

# The backends of the page: the web one (canvas, Web Audio, Web MIDI) and the
# headless one (the virtual clock of the exact-frame test mode).
set(QUILD_BACKEND_DECLARATIONS "extern const Backend backend_web;\nextern const Backend backend_headless;\n")
set(QUILD_BACKEND_ENTRIES "    &backend_web,\n    &backend_headless,\n")
configure_file(${CMAKE_SOURCE_DIR}/src/platform/backend_list.cpp.in
               ${CMAKE_BINARY_DIR}/generated/backend_list.cpp @ONLY)
list(APPEND QUILD_WEB_SOURCES ${CMAKE_BINARY_DIR}/generated/backend_list.cpp)
set(QUILD_FEATURE_DECLARATIONS "")
set(QUILD_FEATURE_ENTRIES "")
set(QUILD_ABSENT_FEATURES "")
configure_file(${CMAKE_SOURCE_DIR}/src/show/feature_list.cpp.in
               ${CMAKE_BINARY_DIR}/generated/feature_list.cpp @ONLY)
list(APPEND QUILD_WEB_SOURCES ${CMAKE_BINARY_DIR}/generated/feature_list.cpp)

# The engine once, for the page's program and for frame_hashes (node).
list(FILTER QUILD_WEB_SOURCES EXCLUDE REGEX "src/web/main\\.cpp$")
add_library(quild_web_engine OBJECT ${QUILD_WEB_SOURCES})
target_include_directories(quild_web_engine PUBLIC ${CMAKE_SOURCE_DIR}/src)

add_executable(quild ${CMAKE_SOURCE_DIR}/src/web/main.cpp $<TARGET_OBJECTS:quild_web_engine>)
target_include_directories(quild PRIVATE ${CMAKE_SOURCE_DIR}/src)
set_target_properties(quild PROPERTIES SUFFIX ".js")
target_link_options(quild PRIVATE
  ${QUILD_WEB_FLAGS}
  -sASYNCIFY=1 -sASYNCIFY_STACK_SIZE=65536
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728 -sTOTAL_STACK=4194304
  -sINVOKE_RUN=0 -sEXIT_RUNTIME=0 -sMODULARIZE=1 -sEXPORT_NAME=createQuild
  -sENVIRONMENT=web
  -sEXPORTED_RUNTIME_METHODS=FS,ccall,cwrap,HEAPU8
  -sEXPORTED_FUNCTIONS=_main,_malloc,_free,_quild_web_play,_quild_web_score
  --js-library ${CMAKE_SOURCE_DIR}/src/platform/web/web_library.js)
set_property(TARGET quild APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/web/web_library.js)

# Every frame's hash of a whole show, to compare with the native tool's
# (tests/web/browser.sh); runs under node with the machine's files.
add_executable(frame_hashes ${CMAKE_SOURCE_DIR}/tools/frame_hashes/main.cpp $<TARGET_OBJECTS:quild_web_engine>)
target_include_directories(frame_hashes PRIVATE ${CMAKE_SOURCE_DIR}/src)
set_target_properties(frame_hashes PROPERTIES SUFFIX ".js")
target_link_options(frame_hashes PRIVATE
  ${QUILD_WEB_FLAGS} -sENVIRONMENT=node -sNODERAWFS=1
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728 -sTOTAL_STACK=4194304
  --js-library ${CMAKE_SOURCE_DIR}/src/platform/web/web_library.js)

# The page beside the program.
foreach(page_file index.html quild_page.js quild_page.css)
  configure_file(${CMAKE_SOURCE_DIR}/src/web/page/${page_file} ${CMAKE_BINARY_DIR}/${page_file} COPYONLY)
endforeach()
