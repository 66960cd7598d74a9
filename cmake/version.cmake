# The version and its date are those of the newest entry of debian/changelog, so the program, its manual
# page, the AppStream record and the Debian package never disagree. Read before project(), which takes
# the version.
set(_changelog "${CMAKE_CURRENT_LIST_DIR}/../debian/changelog")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_changelog}")
file(STRINGS "${_changelog}" _cabecera LIMIT_COUNT 1)
if(NOT _cabecera MATCHES "^sendal \\(([0-9]+\\.[0-9]+\\.[0-9]+)\\) ")
  message(FATAL_ERROR "debian/changelog: the first line names no version x.y.z: ${_cabecera}")
endif()
set(SENDAL_VERSION "${CMAKE_MATCH_1}")

# The entry's trailer, " -- Name <address>  Wed, 16 Dec 2026 00:00:00 +0000", dates the release.
file(STRINGS "${_changelog}" _firma REGEX "^ -- " LIMIT_COUNT 1)
if(NOT _firma MATCHES "^ -- .*>  (.+)$")
  message(FATAL_ERROR "debian/changelog: the first entry has no trailer with a date")
endif()
execute_process(COMMAND date -u -d "${CMAKE_MATCH_1}" +%F OUTPUT_VARIABLE SENDAL_FECHA_VERSION
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
