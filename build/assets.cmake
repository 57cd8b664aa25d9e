# The page is bundled by esbuild (web/build.mjs) into out/<build>/web-dist,
# then every file there is gzip-compressed into a generated C++ source that
# is linked into the program. Nothing of the page is read from disk at run time.
find_package(ZLIB REQUIRED)
find_program(NODE_EXECUTABLE node REQUIRED)

add_executable(embed_assets ${CMAKE_CURRENT_LIST_DIR}/embed_assets.cpp)
target_link_libraries(embed_assets PRIVATE ZLIB::ZLIB)

file(GLOB_RECURSE DRIFTPOCKET_WEB_SOURCES CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/web/*.js ${PROJECT_SOURCE_DIR}/web/*.mjs
     ${PROJECT_SOURCE_DIR}/web/*.html ${PROJECT_SOURCE_DIR}/web/*.css
     ${PROJECT_SOURCE_DIR}/web/*.svg)
list(FILTER DRIFTPOCKET_WEB_SOURCES EXCLUDE REGEX "/web/dist/")

set(DRIFTPOCKET_WEB_DIST ${CMAKE_BINARY_DIR}/web-dist)
set(DRIFTPOCKET_ASSETS_CPP ${CMAKE_BINARY_DIR}/generated/embedded_assets.cpp)

add_custom_command(
  OUTPUT ${DRIFTPOCKET_ASSETS_CPP}
  COMMAND ${NODE_EXECUTABLE} ${PROJECT_SOURCE_DIR}/web/build.mjs ${DRIFTPOCKET_WEB_DIST}
  COMMAND embed_assets ${DRIFTPOCKET_WEB_DIST} ${DRIFTPOCKET_ASSETS_CPP}
  DEPENDS embed_assets ${DRIFTPOCKET_WEB_SOURCES} ${PROJECT_SOURCE_DIR}/package-lock.json
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
  COMMENT "Bundling and embedding the page"
  VERBATIM)

add_library(driftpocket_assets STATIC ${DRIFTPOCKET_ASSETS_CPP})
target_include_directories(driftpocket_assets PUBLIC ${CMAKE_CURRENT_LIST_DIR})
