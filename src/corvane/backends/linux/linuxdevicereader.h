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

class LinuxMountTable;
struct MountableDevice;

// Makes the records of a manager's devices from their sources: a udev device through the
// reader of its subsystem (linuxsubsystemreaders.h), the computer from DMI, a drive's disc
// from the drive, network shares from the mount table. It keeps what the readings share: the
// processor table, read once when a processor is first read, and the media-player-info files,
// read once per name.
class LinuxDeviceReader
{
public:
    LinuxDeviceReader(const LinuxPaths &paths, const QString &udiRoot);

    // The mount table whose types name the file systems that neither udev nor a probe could
    // read; none until it is set.
    void setMountTable(const LinuxMountTable *mounts) { m_mounts = mounts; }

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

    // What a block device holds, into record's ID_FS_* and ID_PART_TABLE_* properties: what
    // udev's database says; where it says nothing and udev has not read the device (no udev
    // daemon), what libblkid reads from the device; else the type of the device's mount.
    void readFileSystem(udev_device *device, LinuxDeviceRecord *record) const;
    // For a block device whose file system only the mount table can name: takes the type of
    // its mount now (or drops the one taken from an earlier mount), and the kind, types and
    // names that follow. True when the record changed.
    bool applyMountedFileSystem(LinuxDeviceRecord *record) const;
    // A block device's kind and interface types from its properties: a partition or a clear
    // side is a volume, a disk a drive that is also a volume when it holds a file system.
    static void classifyBlock(LinuxDeviceRecord *record);
    // The numbers and files by which the mount table may name the block device of record.
    static MountableDevice mountableDevice(const LinuxDeviceRecord &record);

private:
    LinuxPaths m_paths;
    const LinuxMountTable *m_mounts = nullptr;
    QString m_udiRoot;
    QList<CpuInfoEntry> m_cpuInfo;
    bool m_cpuInfoRead = false;
    QHash<QString, MediaPlayerInfo> m_playerInfo;
};

} // namespace Linux
} // namespace Backends
} // namespace Corvane

#endif
