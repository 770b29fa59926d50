# What `cmake --install` puts under the prefix: the program, its manual page,
# and the documents with the sample list file in the documentation folder.
include(GNUInstallDirs)

install(TARGETS tagesblick RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES doc/tagesblick.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md CHANGELOG.md examples/geb.kal DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The README shows the picture by this relative path.
install(FILES docs/tagesblick.svg DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
