# Installing the programs and their manual, and packing them with CPack:
#
#   cmake --install build/default --strip --prefix /usr/local
#   cd build/default && cpack      the tarball (fully static programs)
#   cmake --workflow --preset deb  the .deb (C library linked dynamically)
#   cd build/windows && cpack      the .zip for Windows
#
# Which package a build makes follows from how it links its programs: a
# fully static build the tarball, whose programs run on any Linux; any
# other Linux build the .deb, which depends on the system's C library.

include(GNUInstallDirs)

if(WIN32)
  set(TINTLIST_PACKAGE ZIP)
elseif(TINTLIST_STATIC)
  set(TINTLIST_PACKAGE TGZ)
else()
  set(TINTLIST_PACKAGE DEB)
endif()

# One name and address for the packages' Maintainer field and the
# changelog's signature.
set(TINTLIST_MAINTAINER "tintlist developers <tintlist@example.org>" CACHE STRING
    "Maintainer of the packages, as: Name <address>")
if(NOT TINTLIST_MAINTAINER MATCHES "^[^<>@]*[^<>@ ] <[^<>@ ]+@[^<>@ ]+>$")
  message(FATAL_ERROR "TINTLIST_MAINTAINER must read 'Name <address>', not '${TINTLIST_MAINTAINER}'")
endif()

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS ${TINTLIST_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Files of the packages made from the sources at build time (see docfile.cmake).
set(TINTLIST_DOCFILES)
function(tintlist_docfile mode tool in out)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DMODE=${mode} -DTOOL=${tool} -DIN=${in} -DOUT=${out}
            -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/docfile.cmake
    DEPENDS ${in} ${CMAKE_CURRENT_SOURCE_DIR}/cmake/docfile.cmake
    VERBATIM)
  set(TINTLIST_DOCFILES ${TINTLIST_DOCFILES} ${out} PARENT_SCOPE)
endfunction()

set(docs ${CMAKE_CURRENT_BINARY_DIR}/doc)
file(MAKE_DIRECTORY ${docs})
if(WIN32)
  # For Windows users: their own README and the other text files with CR
  # LF line ends, and the manual as one HTML page, at the top of the
  # folder; the programs in bin.
  foreach(pair doc/README-windows.txt:README.txt examples/VELDRIMA.INI:VELDRIMA.INI LICENSE:LICENSE.txt)
    string(REPLACE ":" ";" pair ${pair})
    list(GET pair 0 in)
    list(GET pair 1 out)
    tintlist_docfile(crlf - ${CMAKE_CURRENT_SOURCE_DIR}/${in} ${docs}/${out})
    install(FILES ${docs}/${out} DESTINATION .)
  endforeach()
  find_program(TINTLIST_MANDOC mandoc)
  if(TINTLIST_MANDOC)
    tintlist_docfile(html ${TINTLIST_MANDOC} ${CMAKE_CURRENT_SOURCE_DIR}/doc/tintlist.1
                     ${docs}/tintlist.html)
    install(FILES ${docs}/tintlist.html DESTINATION .)
  else()
    message(WARNING "mandoc was not found: the manual is left out of the Windows install "
                    "and package (install mandoc and configure again)")
  endif()
else()
  # One manual page, gzipped, serves the four programs: a link under each
  # program's name leads to it, so that `man tintlist-m8` finds it as well.
  find_program(TINTLIST_GZIP gzip REQUIRED)
  tintlist_docfile(gzip ${TINTLIST_GZIP} ${CMAKE_CURRENT_SOURCE_DIR}/doc/tintlist.1
                   ${docs}/tintlist.1.gz)
  set(pages ${docs}/tintlist.1.gz)
  foreach(prog IN LISTS TINTLIST_PROGRAMS)
    file(CREATE_LINK tintlist.1.gz ${docs}/${prog}.1.gz SYMBOLIC)
    list(APPEND pages ${docs}/${prog}.1.gz)
  endforeach()
  install(FILES ${pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

  # The bash completion: one file, and a link to it under each program's
  # name, the name bash-completion looks for when it is first completed.
  set(completions ${CMAKE_CURRENT_BINARY_DIR}/completion)
  file(MAKE_DIRECTORY ${completions})
  list(JOIN TINTLIST_PROGRAMS " " TINTLIST_COMPLETED)
  configure_file(completion/tintlist.bash.in ${completions}/tintlist @ONLY)
  set(scripts ${completions}/tintlist)
  foreach(prog IN LISTS TINTLIST_PROGRAMS)
    file(CREATE_LINK tintlist ${completions}/${prog} SYMBOLIC)
    list(APPEND scripts ${completions}/${prog})
  endforeach()
  install(FILES ${scripts} DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

  # The changelog and the copyright file in Debian's formats, which the
  # .deb must have; the licence and the README beside them.
  configure_file(doc/changelog.in ${docs}/changelog @ONLY)
  tintlist_docfile(gzip ${TINTLIST_GZIP} ${docs}/changelog ${docs}/changelog.gz)
  file(READ LICENSE licence)
  string(REGEX REPLACE "^.*\n\n(Permission is hereby granted)" "\\1" licence "${licence}")
  string(REGEX REPLACE "\n+$" "" licence "${licence}")
  string(REPLACE "\n\n" "\n.\n" licence "${licence}")
  string(REPLACE "\n" "\n " licence " ${licence}")
  file(CONFIGURE OUTPUT ${docs}/copyright CONTENT "\
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: tintlist
Comment: The programs carry parts of GCC's C++ runtime (libstdc++, libgcc),
 linked in statically, which are under the GNU GPL version 3 or later with
 the GCC Runtime Library Exception; the exception sets no conditions on
 programs that GCC compiled. The programs of the tarball also carry the GNU
 C Library, under the GNU LGPL version 2.1 or later.

Files: *
Copyright: 2026 the tintlist developers
License: Expat
${licence}
")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS LICENSE)
  # Debian wants a document of more than 4 KB gzipped: the .deb's README is.
  if(TINTLIST_PACKAGE STREQUAL "DEB")
    tintlist_docfile(gzip ${TINTLIST_GZIP} ${CMAKE_CURRENT_SOURCE_DIR}/README.md ${docs}/README.md.gz)
    set(readme ${docs}/README.md.gz)
  else()
    set(readme README.md)
  endif()
  install(FILES ${readme} examples/VELDRIMA.INI LICENSE ${docs}/copyright ${docs}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR})

  # Stripped as Debian strips its programs: with the compilers' notes in
  # .comment and .note too.
  if(CMAKE_OBJCOPY)
    install(CODE "
      if(CMAKE_INSTALL_DO_STRIP)
        foreach(prog ${TINTLIST_PROGRAMS})
          execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
                                  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${prog}\"
                          COMMAND_ERROR_IS_FATAL ANY)
        endforeach()
      endif()")
  endif()
endif()
add_custom_target(docfiles ALL DEPENDS ${TINTLIST_DOCFILES})

# The packages.
set(CPACK_PACKAGE_NAME tintlist)
set(CPACK_PACKAGE_VENDOR "the tintlist developers")
set(CPACK_PACKAGE_CONTACT "${TINTLIST_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "write and merge the assembler sections of the colour file VELDRIMA.INI")
# The programs of the list named in the description, whose lines are
# wrapped at 79 columns.
set(names ${TINTLIST_PROGRAMS})
list(POP_BACK names last)
list(JOIN names ", " names)
if(names)
  set(names "${names} and ${last}")
else()
  set(names ${last})
endif()
set(description "Small command-line filters, ${names}, that write the colour and keyword \
sections that a programmer's editor needs in its colour file VELDRIMA.INI to highlight the \
source of one cross assembler each, and merge them into an existing file.")
string(REPLACE " " ";" words "${description}")
set(CPACK_PACKAGE_DESCRIPTION "")
set(line "")
foreach(word IN LISTS words)
  string(LENGTH "${line} ${word}" width)
  if(line STREQUAL "")
    set(line "${word}")
  elseif(width GREATER 79)
    string(APPEND CPACK_PACKAGE_DESCRIPTION "${line}\n")
    set(line "${word}")
  else()
    string(APPEND line " ${word}")
  endif()
endforeach()
string(APPEND CPACK_PACKAGE_DESCRIPTION "${line}")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR ${TINTLIST_PACKAGE})
# The tarball's name says what its programs run on, as the zip's does.
if(NOT WIN32)
  set(CPACK_SYSTEM_NAME ${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR})
endif()
# Time stamps from the last commit, unless SOURCE_DATE_EPOCH says otherwise.
find_program(TINTLIST_GIT git)
set(CPACK_TINTLIST_GIT "${TINTLIST_GIT}")
set(CPACK_TINTLIST_SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_SOURCE_DIR}/cmake/cpack-time.cmake)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TINTLIST_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
find_program(TINTLIST_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(TINTLIST_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
elseif(TINTLIST_PACKAGE STREQUAL "DEB")
  message(WARNING "dpkg-shlibdeps was not found: the .deb will not name the C library it "
                  "depends on (install dpkg-dev and configure again)")
endif()

include(CPack)
