# Cross compiling for 32-bit Windows with Debian's mingw-w64 toolchain.
#
# KIMZU_THREAD_MODEL picks the compiler variant:
#   win32  imports nothing that Windows XP lacks; used for the shipped Kimzu.exe
#   posix  has std::mutex and friends; used for the tests (GoogleTest needs them)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_VERSION 5.1)
set(CMAKE_SYSTEM_PROCESSOR i686)

if(NOT KIMZU_THREAD_MODEL)
  set(KIMZU_THREAD_MODEL posix)
endif()
set(KIMZU_THREAD_MODEL "${KIMZU_THREAD_MODEL}" CACHE STRING "mingw-w64 thread model (win32 or posix)")
set(_triple i686-w64-mingw32)

set(CMAKE_C_COMPILER ${_triple}-gcc-${KIMZU_THREAD_MODEL})
set(CMAKE_CXX_COMPILER ${_triple}-g++-${KIMZU_THREAD_MODEL})
set(CMAKE_RC_COMPILER ${_triple}-windres)
set(CMAKE_AR ${_triple}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${_triple}-ranlib CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Test programs run under 32-bit Wine through our wrapper, which also makes
# sure the build tree's Wine prefix and an X display exist.
get_filename_component(_kimzu_root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR "${_kimzu_root}/tests/wine-run.sh")
