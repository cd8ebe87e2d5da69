# Installs the build BUILD into a fresh prefix PREFIX and runs the
# installed programs there. SOURCE is the source folder, SUFFIX the file
# name suffix of programs (".exe" on Windows), RUNNER the command that runs
# them when they are built for another system (such as wine), if any,
# VERSION the project's version.
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                RESULT_VARIABLE rc OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc}):\n${log}")
endif()

foreach(prog tintlist-pic tintlist-78c10 tintlist-m16 tintlist-m8)
  foreach(file bin/${prog}${SUFFIX} share/man/man1/${prog}.1)
    if(NOT EXISTS ${PREFIX}/${file})
      message(FATAL_ERROR "not installed: ${file}")
    endif()
  endforeach()
  file(READ ${PREFIX}/share/man/man1/${prog}.1 page)
  if(NOT page STREQUAL ".so man1/tintlist.1\n")
    message(FATAL_ERROR "${prog}.1 does not lead to tintlist.1: ${page}")
  endif()
endforeach()
file(READ ${SOURCE}/doc/tintlist.1 want)
file(READ ${PREFIX}/share/man/man1/tintlist.1 page)
if(NOT page STREQUAL want)
  message(FATAL_ERROR "share/man/man1/tintlist.1 is not the manual page")
endif()

# Runs an installed program on the file `input` with the arguments that
# follow; sets `status` and `out`.
function(run prog input)
  execute_process(COMMAND ${RUNNER} ${PREFIX}/bin/${prog}${SUFFIX} ${ARGN} INPUT_FILE ${input}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE err)
  if(NOT err STREQUAL "")
    message(FATAL_ERROR "${prog} ${ARGN}: ${err}")
  endif()
  set(status ${rc} PARENT_SCOPE)
  set(out "${text}" PARENT_SCOPE)
endfunction()

# Instruction mode: the 179 lines of the Mitsubishi 8 bit sections.
set(empty ${PREFIX}/empty.ini)
file(WRITE ${empty} "")
run(tintlist-m8 ${empty})
file(READ ${SOURCE}/tests/golden/m8.txt want)
string(REGEX MATCHALL "\n" ends "${out}")
list(LENGTH ends lines)
if(NOT status EQUAL 0 OR NOT lines EQUAL 179 OR NOT out STREQUAL want)
  message(FATAL_ERROR "installed tintlist-m8: status ${status}, ${lines} lines:\n${out}")
endif()

# A merge of the sample file.
run(tintlist-pic ${SOURCE}/examples/VELDRIMA.INI 16c84)
string(FIND "${out}" "\n[EXTENSIONS]\n;For ASPIC8X (Quorvel Assembler for 16c84)\nASM=ASPIC8X\n" ext)
string(FIND "${out}" "\n[ASPIC8X]\n;16c84 Using ASPIC8X Version 5.32\n" kw)
if(NOT status EQUAL 0 OR ext LESS 0 OR kw LESS 0)
  message(FATAL_ERROR "installed tintlist-pic 16c84: status ${status}:\n${out}")
endif()

# The version, and the help.
run(tintlist-78c10 ${empty} --version)
if(NOT status EQUAL 0 OR NOT out STREQUAL "tintlist-78c10 ${VERSION}\n")
  message(FATAL_ERROR "installed tintlist-78c10 --version: status ${status}: ${out}")
endif()
run(tintlist-78c10 ${empty} -h)
if(NOT status EQUAL 0 OR NOT out MATCHES "^tintlist-78c10 writes .*\nUsage: tintlist-78c10 ")
  message(FATAL_ERROR "installed tintlist-78c10 -h: status ${status}: ${out}")
endif()

file(REMOVE_RECURSE ${PREFIX})
