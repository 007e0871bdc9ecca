// SPDX-License-Identifier: MIT
#include "linuxpaths.h"

#include <QtCore/QFile>
#include <QtCore/QtGlobal>

namespace Corvane {
namespace Backends {
namespace Linux {

namespace {

// Settles where the backend looks for its files outside sysfs, each path taken from its
// environment variable or else from a built-in default.
QString pathFromEnvironment(const char *name, const char *fallback)
{
    // qgetenv gives an empty array for an unset variable as for an empty one, so both take the
    // default.
    const QByteArray value = qgetenv(name);
    return value.isEmpty() ? QString::fromLatin1(fallback) : QFile::decodeName(value);
}

} // namespace

LinuxPaths LinuxPaths::fromEnvironment()
{
    LinuxPaths paths;
    paths.mountInfo = pathFromEnvironment("CORVANE_LINUX_MOUNTINFO", "/proc/self/mountinfo");
    // Compares the resulting path, not whether the variable was set: naming /proc/self/mountinfo
    // explicitly still counts as the kernel's file.
    paths.mountInfoIsKernel = paths.mountInfo == QLatin1String("/proc/self/mountinfo");
    paths.cpuInfo = pathFromEnvironment("CORVANE_LINUX_CPUINFO", "/proc/cpuinfo");
    paths.dmiDir = pathFromEnvironment("CORVANE_LINUX_DMI", "/sys/class/dmi/id");
    paths.mediaPlayerInfoDir = pathFromEnvironment("CORVANE_LINUX_MEDIA_PLAYER_INFO",
                                                   "/usr/share/media-player-info");
    return paths;
}

} // namespace Linux
} // namespace Backends
} // namespace Corvane
