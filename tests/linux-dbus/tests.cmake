# SPDX-License-Identifier: MIT
# Included by tests/CMakeLists.txt, in its scope: paths are relative to tests/, and
# corvane_add_test() is at hand. Each backend's tests are registered from its folder of tests.

# The Linux backend's clients of the disk and power services, against mocked services on a
# private bus that the test starts itself (packages dbus and python3-dbusmock).
if(TARGET PkgConfig::Udev)
    corvane_add_test(linux-dbus SOURCES
        linux-dbus/mockbus.cpp
        linux-dbus/mockbus.h
        linux-dbus/tst_udisksclient.cpp
        linux-dbus/tst_upowerclient.cpp
    )
    target_compile_definitions(tst_linux-dbus PRIVATE
        CORVANE_DBUS_TEMPLATES="${CMAKE_CURRENT_SOURCE_DIR}/linux-dbus")
endif()
