// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_LINUX_LINUXDEVICEREADER_H
#define CORVANE_BACKENDS_LINUX_LINUXDEVICEREADER_H

#include "cpuinfoparser.h"
#include "linuxdevicerecord.h"
#include "linuxpaths.h"
#include "mountinfoparser.h"

#include <QtCore/QHash>
#include <QtCore/QList>

#include <optional>

struct udev_device;

namespace Corvane {
namespace Backends {
namespace Linux {

// Makes the records of a manager's devices from their sources: a udev device through the
// reader of its subsystem (linuxsubsystemreaders.h), the computer from DMI, a drive's disc
// from the drive, network shares from the mount table. It keeps what the readings share: the
// processor table, read once when a processor is first read, and the media-player-info files,
// read once per name.
class LinuxDeviceReader
{
public:
    LinuxDeviceReader(const LinuxPaths &paths, const QString &udiRoot);

    // The subsystems whose devices can be kept: the filters of the monitor and the scan.
    static QList<const char *> subsystems();

    // The record of device, or nothing for a device the backend does not keep.
    std::optional<LinuxDeviceRecord> read(udev_device *device);
    // The computer at the root, named by DMI.
    LinuxDeviceRecord readComputer() const;
    // The disc in the tray of drive, or nothing when drive is no optical drive with a medium.
    static std::optional<LinuxDeviceRecord> discIn(const LinuxDeviceRecord &drive);
    // One share per network mount of table, <root>/share<mount point>; of two mounts on one
    // point the later one.
    QList<LinuxDeviceRecord> readShares(const QList<MountEntry> &table) const;

    // The cpuinfo block of processor number, else the first block; null when there is none.
    const CpuInfoEntry *cpuInfo(int number);
    // What the media-player-info file that a device's ID_MEDIA_PLAYER names says; nothing for
    // "1" (only "a player") or a name that is no file name of that folder.
    MediaPlayerInfo mediaPlayerInfo(const QString &name);

    // A number of at least 0 in text, into *value; false and *value untouched otherwise.
    static bool parseCount(const QString &text, int *value);

private:
    LinuxPaths m_paths;
    QString m_udiRoot;
    QList<CpuInfoEntry> m_cpuInfo;
    bool m_cpuInfoRead = false;
    QHash<QString, MediaPlayerInfo> m_playerInfo;
};

} // namespace Linux
} // namespace Backends
} // namespace Corvane

#endif
