# `make package`: a Debian package of what Install.cmake installs, under /usr.
set(TAGESBLICK_MAINTAINER "tagesblick maintainers <tagesblick@localhost>"
    CACHE STRING "Maintainer field of the Debian package: name <address>")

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
# No Depends: the program is linked statically and loads no library.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Wochentage und Geburtstage beim Anmelden / weekdays and birthdays at login")
# CPack puts the summary in front of these lines.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Zeigt beim Anmelden die Tage um heute mit deutschem Wochentag, Datum,
Kalenderwoche und den Geburtstagen und Jahrestagen aus der Liste geb.kal.
Shows the days around today with the German weekday, the date, the
calendar week and the birthdays and anniversaries of the list geb.kal.")

include(CPack)
