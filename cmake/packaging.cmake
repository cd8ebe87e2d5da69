# Installing the programs and their manual, and packing them with CPack:
#
#   cmake --install build/default --prefix /usr/local
#   cpack --config build/default/CPackConfig.cmake   (a .deb and a .tar.gz;
#                                                   a .zip for Windows)

include(GNUInstallDirs)

set(TINTLIST_PROGRAMS tintlist-pic tintlist-78c10 tintlist-m16 tintlist-m8)

install(TARGETS ${TINTLIST_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# One manual page serves the four programs; a page under each program's
# name sources it, so that `man tintlist-m8` finds it as well. Files, not
# links, so that the .zip for Windows carries them too.
set(TINTLIST_MANPAGES ${CMAKE_CURRENT_SOURCE_DIR}/doc/tintlist.1)
foreach(prog IN LISTS TINTLIST_PROGRAMS)
  set(page ${CMAKE_CURRENT_BINARY_DIR}/man/${prog}.1)
  file(CONFIGURE OUTPUT ${page} CONTENT ".so man1/tintlist.1\n")
  list(APPEND TINTLIST_MANPAGES ${page})
endforeach()
install(FILES ${TINTLIST_MANPAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md examples/VELDRIMA.INI DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The packages.
set(CPACK_PACKAGE_NAME tintlist)
set(CPACK_PACKAGE_VENDOR "The tintlist developers")
set(CPACK_PACKAGE_CONTACT "The tintlist developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Write and merge the assembler sections of the editor colour file VELDRIMA.INI")
set(CPACK_PACKAGE_DESCRIPTION
    "Four small command-line filters, tintlist-pic, tintlist-78c10, tintlist-m16 and\n\
tintlist-m8, that write the colour and keyword sections that a programmer's\n\
editor needs in its colour file VELDRIMA.INI to highlight the source of one\n\
cross assembler, and merge them into an existing file.")
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB TGZ)
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
find_program(TINTLIST_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(TINTLIST_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)

if(BUILD_TESTING)
  # Installs into a fresh prefix under the build folder and runs what was
  # installed there.
  add_test(NAME install
           COMMAND ${CMAKE_COMMAND}
                   -DBUILD=${CMAKE_BINARY_DIR}
                   -DPREFIX=${CMAKE_CURRENT_BINARY_DIR}/install-test
                   -DSOURCE=${CMAKE_CURRENT_SOURCE_DIR}
                   -DSUFFIX=${CMAKE_EXECUTABLE_SUFFIX}
                   -DVERSION=${PROJECT_VERSION}
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/tests/install.cmake)

  # The manual page is clean for both formatters that read it.
  find_program(TINTLIST_MANDOC mandoc)
  if(TINTLIST_MANDOC)
    add_test(NAME manual_mandoc COMMAND ${TINTLIST_MANDOC} -Tlint ${CMAKE_CURRENT_SOURCE_DIR}/doc/tintlist.1)
    set_tests_properties(manual_mandoc PROPERTIES FAIL_REGULAR_EXPRESSION ".")
  endif()
  find_program(TINTLIST_GROFF groff)
  if(TINTLIST_GROFF)
    add_test(NAME manual_groff
             COMMAND ${TINTLIST_GROFF} -mandoc -ww -z ${CMAKE_CURRENT_SOURCE_DIR}/doc/tintlist.1)
    set_tests_properties(manual_groff PROPERTIES FAIL_REGULAR_EXPRESSION ".")
  endif()
endif()
