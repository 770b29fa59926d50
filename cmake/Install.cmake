# What `cmake --install` puts under the prefix: the program, its manual page,
# the bash completion, and in the documentation folder the documents, the
# licence as a machine-readable copyright file, the changelog in Debian's
# format and the sample list file. The Debian package holds the same files.
include(GNUInstallDirs)

install(TARGETS tagesblick RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES README.md CHANGELOG.md examples/geb.kal DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The README shows the picture by this relative path.
install(FILES docs/tagesblick.svg DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
# bash-completion loads it by the program's name when the first Tab is pressed.
install(FILES completion/tagesblick DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# The copyright file is made from LICENSE, so the licence text lives in one
# place. "Expat" is the copyright format's name for this MIT licence.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE licence_lines ENCODING UTF-8)
set(licence_holder "")
set(licence_body "")
set(licence_started OFF)
foreach(line IN LISTS licence_lines)
  if(line MATCHES "^Copyright \\(c\\) (.+)$")
    set(licence_holder ${CMAKE_MATCH_1})
    set(licence_started ON)
  elseif(licence_started AND line STREQUAL "")
    string(APPEND licence_body " .\n")
  elseif(licence_started)
    string(APPEND licence_body " ${line}\n")
  endif()
endforeach()
string(REGEX REPLACE "^ \\.\n" "" licence_body "${licence_body}")
if(licence_holder STREQUAL "" OR licence_body STREQUAL "")
  message(FATAL_ERROR "LICENSE: no \"Copyright (c) ...\" line followed by the licence text")
endif()
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/copyright @ONLY CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: tagesblick

Files: *
Copyright: @licence_holder@
License: Expat

License: Expat
@licence_body@")
install(FILES ${PROJECT_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# changelog.gz: CHANGELOG.md in Debian's changelog format, made at build time.
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -DCHANGELOG=${PROJECT_SOURCE_DIR}/CHANGELOG.md
          -DOUTPUT=${PROJECT_BINARY_DIR}/changelog.gz -DVERSION=${PROJECT_VERSION}
          "-DMAINTAINER=${TAGESBLICK_MAINTAINER}" -P ${PROJECT_SOURCE_DIR}/cmake/DebianChangelog.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/cmake/DebianChangelog.cmake
  COMMENT "Debian changelog from CHANGELOG.md"
  VERBATIM)
add_custom_target(tagesblick_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/changelog.gz)
install(FILES ${PROJECT_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The manual page names the sample list file by its installed path, which
# only the install step knows (`cmake --install --prefix` may change it), so
# the page is written then, compressed as Debian wants it.
install(CODE "
  set(tagesblick_page_source \"${PROJECT_SOURCE_DIR}/doc/tagesblick.1\")
  set(tagesblick_page_work \"${PROJECT_BINARY_DIR}/tagesblick.1\")
  set(tagesblick_mandir \"${CMAKE_INSTALL_MANDIR}\")
  set(tagesblick_docdir \"${CMAKE_INSTALL_DOCDIR}\")
  include(\"${PROJECT_SOURCE_DIR}/cmake/InstallManual.cmake\")
")
