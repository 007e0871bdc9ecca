# SPDX-License-Identifier: MIT
# Installed documentation, and the Debian package that scripts/package builds with CPack.
#
# The documentation (README, CHANGELOG, LICENSE and docs/) goes into share/doc/corvane6/.
# With CORVANE_DEBIAN_PACKAGE, the files Debian's policy asks for are added there as well: the
# copyright file in the machine-readable format and a compressed Debian changelog. Configure
# for the package with the prefix /usr and the multiarch library folder; scripts/package does.

option(CORVANE_DEBIAN_PACKAGE "Install the files a Debian package needs (scripts/package)" OFF)
set(CORVANE_PACKAGE_MAINTAINER "The Corvane developers <corvane@nembra.org>"
    CACHE STRING "Maintainer named in the Debian package")

install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT Runtime)
# In the Debian package, the copyright file holds the licence and the release notes are the
# compressed changelog.gz.
if(NOT CORVANE_DEBIAN_PACKAGE)
    install(FILES CHANGELOG.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT Runtime)
endif()
install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs COMPONENT Runtime)

set(CPACK_PACKAGE_NAME ${CORVANE_PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR "The Corvane developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "device view for Qt ${CORVANE_QT_MAJOR} applications")
set(CPACK_PACKAGE_DESCRIPTION "Corvane gives Qt applications one backend-independent view of a
machine's devices: device handles by UDI, typed interfaces (battery, block
device, drives, volumes, discs, storage access, processor, camera, media
player, network share), a small query language, storage lookup by path and
hotplug notifications. Its backend is a fake machine read from an XML file, so
device-aware code can be written and tested against a described machine.
.
The package holds the shared library, its headers, CMake package and
pkg-config file, the translations, and the corvane-hw tool with its manual
page and bash completion.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_CONTACT ${CORVANE_PACKAGE_MAINTAINER})
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
# The installed files must name the final prefix (the pkg-config file does), not the
# staging folder.
set(CPACK_SET_DESTDIR ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CORVANE_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# The headers and the CMake package need Qt's development files; the library and the tool
# do not.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "qt6-base-dev, pkg-config")

if(CORVANE_DEBIAN_PACKAGE)
    set(debian_dir ${PROJECT_BINARY_DIR}/debian)

    # The licence as Debian's machine-readable copyright file: its text indented by one
    # blank, empty lines as " .".
    file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE license_lines)
    list(FILTER license_lines EXCLUDE REGEX "^(MIT License|Copyright .*)$")
    set(license_text "")
    set(leading TRUE)
    foreach(line IN LISTS license_lines)
        if(line STREQUAL "")
            if(NOT leading)
                string(APPEND license_text " .\n")
            endif()
        else()
            set(leading FALSE)
            string(APPEND license_text " ${line}\n")
        endif()
    endforeach()
    file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE copyright_line REGEX "^Copyright ")
    string(REGEX REPLACE "^Copyright \\(c\\) " "" copyright_holder "${copyright_line}")
    file(CONFIGURE OUTPUT ${debian_dir}/copyright CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${PROJECT_NAME}

Files: *
Copyright: ${copyright_holder}
License: Expat
${license_text}")

    # The date follows SOURCE_DATE_EPOCH when it is set, so that the package can be rebuilt
    # bit for bit.
    string(TIMESTAMP corvane_changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in ${debian_dir}/changelog @ONLY)
    find_program(CORVANE_GZIP gzip REQUIRED)
    add_custom_command(OUTPUT ${debian_dir}/changelog.Debian.gz ${debian_dir}/changelog.gz
        COMMAND ${CORVANE_GZIP} -9 -n -c ${debian_dir}/changelog > ${debian_dir}/changelog.Debian.gz
        COMMAND ${CORVANE_GZIP} -9 -n -c ${PROJECT_SOURCE_DIR}/CHANGELOG.md > ${debian_dir}/changelog.gz
        DEPENDS ${debian_dir}/changelog ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
    add_custom_target(corvane_debian_changelog ALL
        DEPENDS ${debian_dir}/changelog.Debian.gz ${debian_dir}/changelog.gz)
    install(FILES ${debian_dir}/copyright ${debian_dir}/changelog.Debian.gz
                  ${debian_dir}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT Runtime)

    # The dynamic linker's cache is refreshed by dpkg's trigger once per run, not by each
    # package's scripts.
    file(CONFIGURE OUTPUT ${debian_dir}/triggers CONTENT "activate-noawait ldconfig\n")
    set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${debian_dir}/triggers)
endif()

include(CPack)
