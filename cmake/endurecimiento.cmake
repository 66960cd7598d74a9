# Hardening for every optimised build, C (the generated resource file) and C++ alike: what Debian's
# dpkg-buildflags gives with every feature on, plus what Debian 12's dpkg does not give yet.
# PIE is Debian's compiler default (dpkg-buildflags reports it as built in). CMake's PIC switch is not
# used: it would build the static libraries -fPIC, where an exported function may be interposed and so
# is not inlined.
# Debug builds are left alone: _FORTIFY_SOURCE needs optimisation.
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
  return()
endif()

set(_endurecer_c "")
set(_endurecer_cxx "")
set(_endurecer_cpp "")
set(_endurecer_ld "")
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(DPKG_BUILDFLAGS)
  # Optimisation and debug information stay the build type's choice. Run from the source directory, so
  # that its -ffile-prefix-map turns this checkout's paths into "." wherever it is cloned.
  foreach(_par "CFLAGS;c" "CXXFLAGS;cxx" "CPPFLAGS;cpp" "LDFLAGS;ld")
    list(GET _par 0 _variable)
    list(GET _par 1 _destino)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all "DEB_${_variable}_MAINT_STRIP=-g -O2"
              ${DPKG_BUILDFLAGS} --get ${_variable}
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE _banderas OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(_endurecer_${_destino} UNIX_COMMAND "${_banderas}")
  endforeach()
endif()

# Whatever dpkg-buildflags left out is added: -fstack-clash-protection and -fcf-protection are not in
# Debian 12's set at all.
function(_exigir lista)
  foreach(bandera IN LISTS ARGN)
    if(NOT bandera IN_LIST ${lista})
      list(APPEND ${lista} ${bandera})
    endif()
  endforeach()
  set(${lista} ${${lista}} PARENT_SCOPE)
endfunction()
foreach(_lenguaje c cxx)
  _exigir(_endurecer_${_lenguaje} -fstack-protector-strong -fstack-clash-protection -fcf-protection)
endforeach()
_exigir(_endurecer_cpp -D_FORTIFY_SOURCE=2)
_exigir(_endurecer_ld -Wl,-z,relro -Wl,-z,now)

add_compile_options("$<$<COMPILE_LANGUAGE:C>:${_endurecer_c}>" "$<$<COMPILE_LANGUAGE:CXX>:${_endurecer_cxx}>"
                    ${_endurecer_cpp})
add_link_options(${_endurecer_ld})
