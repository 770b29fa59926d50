# `make package`: a Debian package of what Install.cmake installs, under /usr.
#
# The package links the shared C library, with its Depends worked out from
# the program by dpkg-shlibdeps: the security fixes of libc6 then reach the
# program with the system's updates, as Debian expects of every package. A
# static copy of the C library would miss them until the package is rebuilt
# (lintian: statically-linked-binary, "usually this is a bug"). So the
# package is made from a build with -DTAGESBLICK_STATIC=OFF; `make package`
# configures one of its own.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tagesblick)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${TAGESBLICK_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TAGESBLICK_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Wochentage und Geburtstage beim Anmelden / weekdays and birthdays at login")
# CPack puts the summary in front of these lines.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Zeigt beim Anmelden die Tage um heute mit deutschem Wochentag, Datum,
Kalenderwoche und den Geburtstagen und Jahrestagen aus der Liste geb.kal.
Shows the days around today with the German weekday, the date, the
calendar week and the birthdays and anniversaries of the list geb.kal.")

# cpack in a statically linked build stops with a word on why.
if(TAGESBLICK_STATIC)
  set(TAGESBLICK_STATIC_BUILD yes)
else()
  set(TAGESBLICK_STATIC_BUILD no)
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/PackageCheck.cmake.in ${PROJECT_BINARY_DIR}/PackageCheck.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/PackageCheck.cmake)

include(CPack)
