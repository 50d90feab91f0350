# Delay-loaded system DLLs for the shipped program.
#
# kimzu_system_library(<target> <name> <dll>) makes an INTERFACE library
# <target> that stands for the system import library lib<name>.a. In the
# shipped tree (KIMZU_DELAY_LOAD on) it links a delay-import library instead,
# made by dlltool from the exports of the system's import library: the DLL is
# then loaded by the runtime's __delayLoadHelper2 on the first call of one of
# its functions, not by the loader at process start. Elsewhere (the tests) it
# links the ordinary import library.
if(KIMZU_THREAD_MODEL STREQUAL "win32")
  set(_kimzu_delay_default ON)
else()
  set(_kimzu_delay_default OFF)
endif()
option(KIMZU_DELAY_LOAD "Load the DLLs start-up does not need on first use" ${_kimzu_delay_default})

find_program(KIMZU_DLLTOOL NAMES i686-w64-mingw32-dlltool REQUIRED)
find_program(KIMZU_NM NAMES i686-w64-mingw32-nm REQUIRED)

function(kimzu_system_library target name dll)
  add_library(${target} INTERFACE)
  if(NOT KIMZU_DELAY_LOAD)
    target_link_libraries(${target} INTERFACE ${name})
    return()
  endif()
  find_library(_import NAMES lib${name}.a REQUIRED NO_CACHE)
  # The module definition: every function the import library names, with
  # its stdcall decoration ("WinHttpOpen@20"); dlltool --kill-at strips the
  # decoration from the name looked up in the DLL.
  execute_process(COMMAND "${KIMZU_NM}" "${_import}" OUTPUT_VARIABLE _symbols RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "cannot read ${_import}")
  endif()
  string(REGEX MATCHALL "I __imp__[^\n]+" _entries "${_symbols}")
  list(TRANSFORM _entries REPLACE "^I __imp__" "")
  list(REMOVE_DUPLICATES _entries)
  list(SORT _entries)
  list(JOIN _entries "\n" _exports)
  set(_dir "${CMAKE_BINARY_DIR}/delayload")
  set(_def "${_dir}/${name}.def")
  set(_lib "${_dir}/lib${name}_delay.a")
  file(CONFIGURE OUTPUT "${_def}" CONTENT "LIBRARY ${dll}\nEXPORTS\n${_exports}\n")
  add_custom_command(OUTPUT "${_lib}"
    COMMAND "${KIMZU_DLLTOOL}" --kill-at --input-def "${_def}" --output-delaylib "${_lib}"
    DEPENDS "${_def}"
    COMMENT "Delay-import library for ${dll}")
  add_custom_target(${target}_delaylib DEPENDS "${_lib}")
  add_dependencies(${target} ${target}_delaylib)
  target_link_libraries(${target} INTERFACE "${_lib}")
endfunction()
