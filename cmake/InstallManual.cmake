# Runs at install time (included by Install.cmake's install code): writes the
# manual page with the sample list file's path under the prefix of this
# install.
foreach(dir IN ITEMS mandir docdir)
  if(IS_ABSOLUTE "${tagesblick_${dir}}")
    set(${dir} "${tagesblick_${dir}}")
  else()
    set(${dir} "${CMAKE_INSTALL_PREFIX}/${tagesblick_${dir}}")
  endif()
endforeach()

file(READ "${tagesblick_page_source}" page)
# The page's source names the sample in one string definition.
string(REGEX MATCH "\n\\.ds Beispielliste [^\n]*\n" definition "${page}")
if(definition STREQUAL "")
  message(FATAL_ERROR "${tagesblick_page_source}: no \".ds Beispielliste\" line")
endif()
string(REPLACE "${definition}" "\n.ds Beispielliste ${docdir}/geb.kal\n" page "${page}")

set(target "$ENV{DESTDIR}${mandir}/man1/tagesblick.1")
message(STATUS "Installing: ${target}")
file(WRITE "${target}" "${page}")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${target}")
