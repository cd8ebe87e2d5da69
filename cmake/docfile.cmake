# Makes one file of the packages from a source file, at build time:
#
#   cmake -DMODE=gzip -DTOOL=gzip -DIN=... -DOUT=... -P docfile.cmake
#
# MODE gzip compresses IN with TOOL (gzip) at the highest level and with no
# name or time stamp in the header, so that the same page gives the same
# bytes; html formats the manual page IN with TOOL (mandoc) as one HTML
# page; crlf copies the text IN with CR LF line ends.
cmake_minimum_required(VERSION 3.25)

if(MODE STREQUAL "gzip")
  execute_process(COMMAND ${TOOL} -9 -n -c INPUT_FILE ${IN} OUTPUT_FILE ${OUT}.tmp
                  RESULT_VARIABLE rc)
elseif(MODE STREQUAL "html")
  execute_process(COMMAND ${TOOL} -Thtml ${IN} OUTPUT_FILE ${OUT}.tmp
                  RESULT_VARIABLE rc)
elseif(MODE STREQUAL "crlf")
  file(READ ${IN} text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${OUT}.tmp "${text}")
  set(rc 0)
else()
  message(FATAL_ERROR "docfile.cmake: unknown MODE '${MODE}'")
endif()
if(NOT rc EQUAL 0)
  file(REMOVE ${OUT}.tmp)
  message(FATAL_ERROR "docfile.cmake: ${MODE} of ${IN} failed: ${rc}")
endif()
file(RENAME ${OUT}.tmp ${OUT})
