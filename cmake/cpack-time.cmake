# Read by cpack before it makes each package (CPACK_PROJECT_CONFIG_FILE).
#
# The time stamps in a package are SOURCE_DATE_EPOCH when it is set, and
# otherwise the time of the last commit of the source tree, so that the
# same commit gives the same package. Outside a git checkout, with git
# missing, the package carries the time it was made.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH} AND CPACK_TINTLIST_GIT)
  execute_process(COMMAND "${CPACK_TINTLIST_GIT}" -C "${CPACK_TINTLIST_SOURCE_DIR}" log -1 --format=%ct
                  RESULT_VARIABLE rc OUTPUT_VARIABLE epoch ERROR_QUIET
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(rc EQUAL 0 AND epoch MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
  endif()
endif()
