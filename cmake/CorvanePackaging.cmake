# SPDX-License-Identifier: MIT
# The installed documentation: README, CHANGELOG, LICENSE and docs/ in share/doc/corvane6/.
#
# The Debian packages (scripts/package, with the packaging of cmake/debian/) set
# CORVANE_DEBIAN_PACKAGE: there the licence is the copyright file and the release notes are the
# compressed changelog.gz that debhelper installs, so neither is installed a second time.

option(CORVANE_DEBIAN_PACKAGE "Leave the licence and the release notes to the Debian packaging (scripts/package)" OFF)

install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT Runtime)
if(NOT CORVANE_DEBIAN_PACKAGE)
    install(FILES CHANGELOG.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT Runtime)
endif()
install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs COMPONENT Runtime)
