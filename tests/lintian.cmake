# Packs the .deb of the build BUILD with CPACK and runs lintian on it:
# fails on any error or warning, and on any info tag that the README of the
# source folder SOURCE does not name (each is explained there).
cmake_minimum_required(VERSION 3.25)

find_program(LINTIAN lintian)
if(NOT LINTIAN)
  message("lintian is not installed, so the .deb was not checked (Debian: apt-get install lintian)")
  return()
endif()

set(dir ${BUILD}/lintian-test)
file(REMOVE_RECURSE ${dir})
execute_process(COMMAND ${CPACK} -G DEB --config ${BUILD}/CPackConfig.cmake -B ${dir}
                RESULT_VARIABLE rc OUTPUT_VARIABLE log ERROR_VARIABLE log)
file(GLOB deb ${dir}/*.deb)
list(LENGTH deb n)
if(NOT rc EQUAL 0 OR NOT n EQUAL 1)
  message(FATAL_ERROR "cpack -G DEB failed (${rc}):\n${log}")
endif()

execute_process(COMMAND ${LINTIAN} --display-info --fail-on error,warning ${deb}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("lintian --display-info ${deb}:\n${out}${err}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "lintian found errors or warnings (status ${rc})")
endif()
file(READ ${SOURCE}/README.md readme)
string(REGEX MATCHALL "(^|\n)I: [^ ]+: [^ \n]+" infos "${out}")
foreach(line IN LISTS infos)
  string(REGEX REPLACE ".* " "" tag "${line}")
  string(FIND "${readme}" "`${tag}`" at)
  if(at LESS 0)
    message(FATAL_ERROR "lintian's info tag ${tag} is not explained in README.md")
  endif()
endforeach()
file(REMOVE_RECURSE ${dir})
