# What `cmake --install` puts under the prefix: the program, its manual page,
# the bash completion, and in the documentation folder the README, the
# changelog, the machine-readable copyright file (the last two are the
# Debian package's own, from debian/) and the sample list file. The Debian
# package holds the same files, debhelper compressing them as Debian wants.
include(GNUInstallDirs)

install(TARGETS tagesblick RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES README.md debian/changelog debian/copyright examples/geb.kal DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The README shows the picture by this relative path.
install(FILES docs/tagesblick.svg DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
# bash-completion loads it by the program's name when the first Tab is pressed.
install(FILES completion/tagesblick DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# The manual page names the sample list file by its installed path, which
# only the install step knows (`cmake --install --prefix` may change it), so
# the page is written then.
install(CODE "
  set(tagesblick_page_source \"${PROJECT_SOURCE_DIR}/doc/tagesblick.1\")
  set(tagesblick_mandir \"${CMAKE_INSTALL_MANDIR}\")
  set(tagesblick_docdir \"${CMAKE_INSTALL_DOCDIR}\")
  include(\"${PROJECT_SOURCE_DIR}/cmake/InstallManual.cmake\")
")
