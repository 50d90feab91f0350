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
  set_property(GLOBAL APPEND PROPERTY KIMZU_DELAY_DEFS "${_def}")
  add_custom_target(${target}_delaylib DEPENDS "${_lib}")
  add_dependencies(${target} ${target}_delaylib)
  target_link_libraries(${target} INTERFACE "${_lib}")
endfunction()

# kimzu_keep_delay_thunks(<executable> <static library target>...) makes the
# link of <executable> keep the thunk of every delay-loaded function that its
# own objects or the given libraries call through the function's address
# slot (headers that declare the function dllimport): GNU ld drops the
# thunk's section of a delay-import member when only the slot is referenced,
# and the slot then holds 0. Before the link, cmake/set_delay_directory.py
# lists those functions as "-u" options in a response file the link reads.
function(kimzu_keep_delay_thunks executable)
  if(NOT KIMZU_DELAY_LOAD)
    return()
  endif()
  get_property(_defs GLOBAL PROPERTY KIMZU_DELAY_DEFS)
  set(_inputs "$<TARGET_OBJECTS:${executable}>")
  foreach(_library IN LISTS ARGN)
    list(APPEND _inputs "$<TARGET_FILE:${_library}>")
  endforeach()
  set(_rsp "${CMAKE_BINARY_DIR}/delayload/${executable}_thunks.rsp")
  add_custom_command(TARGET ${executable} PRE_LINK
    COMMAND Python3::Interpreter "${CMAKE_SOURCE_DIR}/cmake/set_delay_directory.py"
            --keep-thunks "${_rsp}" "${KIMZU_NM}" ${_defs} -- ${_inputs}
    VERBATIM COMMAND_EXPAND_LISTS)
  target_link_options(${executable} PRIVATE "-Wl,@${_rsp}")
endfunction()
