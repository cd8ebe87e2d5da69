# Installs the build BUILD into a fresh prefix PREFIX and runs the
# installed programs there, those of the list in BUILD/programs.txt.
# SOURCE is the source folder, SUFFIX the file name suffix of programs
# (".exe" on Windows), RUNNER the command that runs them when they are
# built for another system (such as wine), if any, VERSION the project's
# version, PACKAGE the package the build makes (DEB, TGZ or ZIP).
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                RESULT_VARIABLE rc OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc}):\n${log}")
endif()

file(STRINGS ${BUILD}/CMakeCache.txt version REGEX "^CMAKE_PROJECT_VERSION:")
string(REGEX REPLACE ".*=" "" version "${version}")

# The programs of the build's list, and the folder of each one's profile.
file(STRINGS ${BUILD}/programs.txt listed)
set(programs)
foreach(line IN LISTS listed)
  string(REGEX REPLACE " .*" "" prog "${line}")
  list(APPEND programs ${prog})
endforeach()

# Fails unless the file `file` under PREFIX holds `want`, byte for byte
# (file(READ) would drop the CRs of CR LF line ends).
function(expect file want)
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
  file(WRITE ${PREFIX}.want "${want}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${PREFIX}.want ${PREFIX}/${file}
                  RESULT_VARIABLE differ)
  file(REMOVE ${PREFIX}.want)
  if(NOT differ EQUAL 0)
    file(READ ${PREFIX}/${file} got HEX)
    string(SUBSTRING "${got}" 0 200 got)
    message(FATAL_ERROR "${file} is not what it should be; it begins (in hex) ${got}")
  endif()
endfunction()

if(SUFFIX STREQUAL ".exe")
  # For Windows: the README for Windows users and the other text files
  # with CR LF line ends and the manual as one HTML page beside the bin
  # folder, and a version resource in each program.
  foreach(pair doc/README-windows.txt:README.txt examples/VELDRIMA.INI:VELDRIMA.INI LICENSE:LICENSE.txt)
    string(REPLACE ":" ";" pair ${pair})
    list(GET pair 0 in)
    list(GET pair 1 out)
    file(READ ${SOURCE}/${in} want)
    string(REPLACE "\n" "\r\n" want "${want}")
    expect(${out} "${want}")
  endforeach()
  file(READ ${PREFIX}/tintlist.html page)
  if(NOT page MATCHES "^<!DOCTYPE html>.*<title>TINTLIST\\(1\\)</title>.*tintlist-78c10.*</html>\n$")
    message(FATAL_ERROR "tintlist.html is not the manual as HTML:\n${page}")
  endif()
  foreach(dir share/man share/bash-completion)
    if(EXISTS ${PREFIX}/${dir})
      message(FATAL_ERROR "installed for Windows: ${dir}")
    endif()
  endforeach()
  foreach(prog IN LISTS programs)
    if(NOT EXISTS ${PREFIX}/bin/${prog}.exe)
      message(FATAL_ERROR "not installed: bin/${prog}.exe")
    endif()
    # Each key of the version resource is followed by its value (any text
    # where none is given here), both in UTF-16LE ending in a 0, the value
    # aligned to four bytes.
    file(READ ${PREFIX}/bin/${prog}.exe exe HEX)
    foreach(pair "ProductName=tintlist" "ProductVersion=${version}" "FileVersion=${version}"
                 "InternalName=${prog}" "OriginalFilename=${prog}.exe" "FileDescription=")
      string(REGEX REPLACE "=.*" "" key "${pair}")
      string(REGEX REPLACE "^[^=]*=" "" value "${pair}")
      string(HEX "${key}" key)
      string(REGEX REPLACE "(..)" "\\100" key "${key}")
      if(value STREQUAL "")
        set(value "([^0]...|.[^0]..|..[^0].|...[^0])+")
      else()
        string(HEX "${value}" value)
        string(REGEX REPLACE "(..)" "\\100" value "${value}")
      endif()
      if(NOT exe MATCHES "${key}0000(0000)?${value}0000")
        message(FATAL_ERROR "${prog}.exe has no version resource with ${pair}")
      endif()
    endforeach()
  endforeach()
else()
  # The manual page, gzipped, and a link to it under each program's name.
  find_program(GZIP gzip REQUIRED)
  function(gunzip file var)
    execute_process(COMMAND ${GZIP} -dc ${PREFIX}/${file} RESULT_VARIABLE rc
                    OUTPUT_VARIABLE text ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "${file}: ${err}")
    endif()
    set(${var} "${text}" PARENT_SCOPE)
  endfunction()
  set(man share/man/man1)
  file(READ ${SOURCE}/doc/tintlist.1 want)
  gunzip(${man}/tintlist.1.gz page)
  if(NOT page STREQUAL want)
    message(FATAL_ERROR "${man}/tintlist.1.gz is not the manual page")
  endif()
  if(NOT page MATCHES "\n\\.Os tintlist ${version}\n")
    message(FATAL_ERROR "the manual's footer (.Os) does not name tintlist ${version}")
  endif()
  foreach(prog IN LISTS programs)
    if(NOT EXISTS ${PREFIX}/bin/${prog})
      message(FATAL_ERROR "not installed: bin/${prog}")
    endif()
    file(READ_SYMLINK ${PREFIX}/${man}/${prog}.1.gz target)
    gunzip(${man}/${prog}.1.gz page)
    if(NOT target STREQUAL "tintlist.1.gz" OR NOT page STREQUAL want)
      message(FATAL_ERROR "${man}/${prog}.1.gz does not lead to tintlist.1.gz")
    endif()
  endforeach()

  # The bash completion, and a link to it under each program's name.
  set(completions share/bash-completion/completions)
  file(READ ${BUILD}/completion/tintlist want)
  expect(${completions}/tintlist "${want}")
  foreach(prog IN LISTS programs)
    if(NOT IS_SYMLINK ${PREFIX}/${completions}/${prog})
      message(FATAL_ERROR "not installed: the link ${completions}/${prog}")
    endif()
    file(READ_SYMLINK ${PREFIX}/${completions}/${prog} target)
    if(NOT target STREQUAL "tintlist")
      message(FATAL_ERROR "${completions}/${prog} leads to ${target}, not to tintlist")
    endif()
  endforeach()

  # The documents, the licence, the copyright file naming it, and the
  # changelog, whose first entry is of this version.
  set(doc share/doc/tintlist)
  foreach(file README.md examples/VELDRIMA.INI LICENSE)
    file(READ ${SOURCE}/${file} want)
    get_filename_component(name ${file} NAME)
    if(PACKAGE STREQUAL "DEB" AND name STREQUAL "README.md")
      # Gzipped, as Debian wants a document of its size.
      if(EXISTS ${PREFIX}/${doc}/${name})
        message(FATAL_ERROR "${doc}/${name} is installed uncompressed")
      endif()
      gunzip(${doc}/${name}.gz text)
      if(NOT text STREQUAL want)
        message(FATAL_ERROR "${doc}/${name}.gz is not ${name}")
      endif()
    else()
      expect(${doc}/${name} "${want}")
    endif()
  endforeach()
  file(READ ${PREFIX}/${doc}/copyright copyright)
  if(NOT copyright MATCHES "^Format: .*\nFiles: \\*\nCopyright: [0-9]+ the tintlist developers\nLicense: Expat\n Permission is hereby granted")
    message(FATAL_ERROR "${doc}/copyright is not in the machine-readable format:\n${copyright}")
  endif()
  gunzip(${doc}/changelog.gz changelog)
  if(NOT changelog MATCHES "^tintlist \\(${version}\\) [a-z]+; urgency=[a-z]+\n")
    message(FATAL_ERROR "the changelog does not begin with version ${version}:\n${changelog}")
  endif()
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

# Instruction mode: each program's sections, as its golden file has them.
set(empty ${PREFIX}/empty.ini)
file(WRITE ${empty} "")
foreach(line IN LISTS listed)
  string(REGEX REPLACE " .*" "" prog "${line}")
  string(REGEX REPLACE ".* " "" folder "${line}")
  run(${prog} ${empty})
  file(READ ${SOURCE}/tests/golden/${folder}.txt want)
  if(NOT status EQUAL 0 OR NOT out STREQUAL want)
    message(FATAL_ERROR "installed ${prog}: status ${status}:\n${out}")
  endif()
endforeach()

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
