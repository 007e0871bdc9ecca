// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_LINUX_LINUXBLOCKPROBE_H
#define CORVANE_BACKENDS_LINUX_LINUXBLOCKPROBE_H

#include <QtCore/QMap>
#include <QtCore/QString>

namespace Corvane {
namespace Backends {
namespace Linux {

// What a block device holds, read from the device itself by libblkid (util-linux), the prober
// that udev's blkid builtin runs. Used where udev's database has nothing for a device: on a
// machine without the udev daemon. The properties are named as udev names them.
struct LinuxBlockProbe
{
    enum Outcome {
        Found,        // a file system, partition table or other signature
        Nothing,      // the device was read and holds no known signature
        NotAllowed,   // the device could not be opened: no permission
        Failed,       // the device could not be opened or read otherwise (no medium, gone)
        Unavailable,  // built without libblkid
    };

    Outcome outcome = Unavailable;
    // ID_FS_TYPE, ID_FS_USAGE, ID_FS_VERSION, ID_FS_UUID(_ENC), ID_FS_LABEL(_ENC),
    // ID_PART_TABLE_TYPE, ID_PART_TABLE_UUID and ID_PART_ENTRY_* of a partition.
    QMap<QString, QString> properties;

    // Probes deviceFile (/dev/sdb1) for what udev's builtin would report. It reads the device:
    // call it only where udev has not.
    static LinuxBlockProbe probe(const QString &deviceFile);
    // Whether this build probes at all (it was built with libblkid).
    static bool isAvailable();
};

} // namespace Linux
} // namespace Backends
} // namespace Corvane

#endif
