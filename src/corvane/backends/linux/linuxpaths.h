// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_LINUX_LINUXPATHS_H
#define CORVANE_BACKENDS_LINUX_LINUXPATHS_H

#include <QtCore/QString>

namespace Corvane {
namespace Backends {
namespace Linux {

// The files the backend reads outside sysfs. Each can be pointed elsewhere by an environment
// variable, so that a test describes the whole machine:
//   CORVANE_LINUX_MOUNTINFO          the mount table (default /proc/self/mountinfo)
//   CORVANE_LINUX_CPUINFO            the processor table (default /proc/cpuinfo)
//   CORVANE_LINUX_DMI                the DMI folder (default /sys/class/dmi/id)
//   CORVANE_LINUX_MEDIA_PLAYER_INFO  the media-player-info folder
//                                    (default /usr/share/media-player-info)
struct LinuxPaths
{
    QString mountInfo;
    // True when mountInfo is the kernel's own file, whose changes are signalled by POLLPRI;
    // any other path is watched as a plain file.
    bool mountInfoIsKernel = true;
    QString cpuInfo;
    QString dmiDir;
    QString mediaPlayerInfoDir;

    static LinuxPaths fromEnvironment();
};

} // namespace Linux
} // namespace Backends
} // namespace Corvane

#endif
