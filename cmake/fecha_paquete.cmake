# Read by cpack before it writes a package. The files in it carry the time of the last commit instead of
# the build's, so the same commit gives the same package bytes wherever and whenever it is built. A
# SOURCE_DATE_EPOCH set by the caller wins.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -C "${CPACK_SENDAL_FUENTES}" log -1 --format=%ct
                  OUTPUT_VARIABLE _epoca OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _resultado ERROR_QUIET)
  if(_resultado EQUAL 0 AND NOT _epoca STREQUAL "")
    set(ENV{SOURCE_DATE_EPOCH} "${_epoca}")
  else()
    message(WARNING "${CPACK_SENDAL_FUENTES} is not a git checkout: the package's files carry the build's times")
  endif()
endif()
