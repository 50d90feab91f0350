# Dependencies are installed on the machine by scripts/setup.sh and reached
# through a staging folder that exposes only what the project uses.
set(KIMZU_DEPS_DIR "/opt/kimzu-deps" CACHE PATH "Folder made by scripts/setup.sh")

if(NOT EXISTS "${KIMZU_DEPS_DIR}/include/tinyxml.h")
  message(FATAL_ERROR "TinyXML not found in ${KIMZU_DEPS_DIR}: run scripts/setup.sh first")
endif()

# Header-only: Boost.Regex and stb_image, plus the TinyXML headers.
add_library(kimzu_deps_headers INTERFACE)
target_include_directories(kimzu_deps_headers SYSTEM INTERFACE "${KIMZU_DEPS_DIR}/include")

# TinyXML (its plain interface, without the STL one), built with the same
# thread model as this tree.
add_library(tinyxml STATIC IMPORTED GLOBAL)
set_target_properties(tinyxml PROPERTIES
  IMPORTED_LOCATION "${KIMZU_DEPS_DIR}/lib/${KIMZU_THREAD_MODEL}/libtinyxml.a"
  INTERFACE_INCLUDE_DIRECTORIES "${KIMZU_DEPS_DIR}/include")

# zlib from Debian's mingw-w64 build (in the cross compiler's own sysroot).
find_library(KIMZU_ZLIB NAMES libz.a z REQUIRED)
add_library(kimzu_zlib INTERFACE)
target_link_libraries(kimzu_zlib INTERFACE "${KIMZU_ZLIB}")
