# SPDX-License-Identifier: MIT
# Included by tests/CMakeLists.txt, in its scope: paths are relative to tests/, and
# corvane_add_test() is at hand. Each backend's tests are registered from its folder of tests.

# The Linux backend: the texts it reads and its device store on their own, then the whole
# backend on a described laptop. The second runs with umockdev's preload library (what
# umockdev-wrapper sets), given in the environment so that valgrind checks the test itself
# rather than a shell.
if(TARGET PkgConfig::Udev)
    corvane_add_test(linuxparsers SOURCES
        linux/tst_devicestore.cpp
        linux/tst_linuxproperties.cpp
        linux/tst_monitorsource.cpp
        linux/tst_parsers.cpp
    )
    # Real mounts in a mount namespace of the test's own; it sets that up before any thread
    # exists, so it has a main() of its own.
    add_executable(tst_mountwatch linux/tst_mountwatch.cpp)
    target_link_libraries(tst_mountwatch PRIVATE corvane_objects Qt6::Test)
    target_compile_options(tst_mountwatch PRIVATE ${CORVANE_WARNINGS})
    add_test(NAME mountwatch COMMAND tst_mountwatch)
    set_tests_properties(mountwatch PROPERTIES
        ENVIRONMENT "LC_ALL=C.UTF-8;DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent/corvane-tests"
        TIMEOUT 60)
    # This machine's own devices: a loop device attached, mounted and detached, and the root
    # file system, in a mount namespace of the test's own; it has a main() of its own too.
    add_executable(tst_loopdevice linux/tst_loopdevice.cpp)
    target_link_libraries(tst_loopdevice PRIVATE corvane_objects Qt6::Test)
    target_compile_options(tst_loopdevice PRIVATE ${CORVANE_WARNINGS})
    target_compile_definitions(tst_loopdevice PRIVATE CORVANE_HW="$<TARGET_FILE:corvane-hw>")
    add_dependencies(tst_loopdevice corvane-hw)
    add_test(NAME loopdevice COMMAND tst_loopdevice)
    set_tests_properties(loopdevice PROPERTIES
        ENVIRONMENT "LC_ALL=C.UTF-8;DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent/corvane-tests"
        TIMEOUT 120)
    find_package(PkgConfig QUIET)
    pkg_check_modules(Umockdev QUIET IMPORTED_TARGET umockdev-1.0)
    if(Umockdev_FOUND)
        corvane_add_test(linux
            SOURCES
                linux/laptoptestbed.cpp
                linux/laptoptestbed.h
                linux/tst_linux.cpp
                linux/tst_linuxmachines.cpp
                linux/tst_linuxmonitor.cpp
                linux/tst_linuxrecord.cpp
                linux/tst_linuxtool.cpp
            ENVIRONMENT
                LD_PRELOAD=libumockdev-preload.so.0
        )
        target_link_libraries(tst_linux PRIVATE PkgConfig::Umockdev corvane_hw_core)
        add_dependencies(tst_linux corvane-hw)
        target_compile_definitions(tst_linux PRIVATE
            CORVANE_HW="$<TARGET_FILE:corvane-hw>"
            CORVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
        # GLib's headers name things "signals" and "slots".
        target_compile_definitions(tst_linux PRIVATE QT_NO_KEYWORDS)
        # The preload library comes before the sanitizer's runtime; AddressSanitizer would stop
        # at start-up over that order, which is harmless here.
        if(CORVANE_SANITIZE)
            set_tests_properties(linux PROPERTIES ENVIRONMENT_MODIFICATION
                "ASAN_OPTIONS=string_append::verify_asan_link_order=0")
        endif()

        # Mounting, ejecting and the power service's batteries through the public API, on the
        # described laptop with mocked disk and power services.
        corvane_add_test(linux-services
            SOURCES
                linux/laptoptestbed.cpp
                linux/laptoptestbed.h
                linux-dbus/mockbus.cpp
                linux-dbus/mockbus.h
                linux-dbus/tst_services.cpp
                linux-dbus/tst_backupflow.cpp
                ${PROJECT_SOURCE_DIR}/examples/stickbackup/stickbackup.cpp
                ${PROJECT_SOURCE_DIR}/examples/stickbackup/stickbackup.h
            ENVIRONMENT
                LD_PRELOAD=libumockdev-preload.so.0
        )
        target_link_libraries(tst_linux-services PRIVATE PkgConfig::Umockdev)
        # The stick backup example, the same code as its own test on a described machine.
        target_include_directories(tst_linux-services PRIVATE
            ${PROJECT_SOURCE_DIR}/examples/stickbackup)
        target_compile_definitions(tst_linux-services PRIVATE QT_NO_KEYWORDS
            CORVANE_DBUS_TEMPLATES="${CMAKE_CURRENT_SOURCE_DIR}/linux-dbus"
            CORVANE_HW="$<TARGET_FILE:corvane-hw>")
        add_dependencies(tst_linux-services corvane-hw)
        if(CORVANE_SANITIZE)
            set_tests_properties(linux-services PROPERTIES ENVIRONMENT_MODIFICATION
                "ASAN_OPTIONS=string_append::verify_asan_link_order=0")
        endif()
    else()
        message(STATUS "Linux backend tests under umockdev: skipped, umockdev-1.0 not found. "
                       "Install umockdev and libumockdev-dev (scripts/install-deps does).")
    endif()
endif()
