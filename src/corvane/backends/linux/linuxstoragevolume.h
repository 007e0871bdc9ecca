// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_LINUX_LINUXSTORAGEVOLUME_H
#define CORVANE_BACKENDS_LINUX_LINUXSTORAGEVOLUME_H

#include "linuxblock.h"

#include <corvane/contracts/storagevolume.h>

namespace Corvane {
namespace Backends {
namespace Linux {

// A partition, a whole disk holding a file system, a clear side of an encrypted container, a
// logical volume or a RAID array: from the ID_FS_* properties that udev's blkid probe writes
// (or libblkid's own probe, or the mount table, where udev has not read the device).
class LinuxStorageVolume : public LinuxBlock, public virtual Corvane::Ifaces::StorageVolume
{
    Q_OBJECT
    Q_INTERFACES(Corvane::Ifaces::DeviceInterface Corvane::Ifaces::Block
                         Corvane::Ifaces::StorageVolume)
public:
    explicit LinuxStorageVolume(LinuxDevice *device);
    ~LinuxStorageVolume() override;

    bool isIgnored() const override;
    Corvane::StorageVolume::UsageType usage() const override;
    QString fsType() const override;
    QString label() const override;
    QString uuid() const override;
    qulonglong size() const override;
    QString encryptedContainerUdi() const override;

    // The usage the ID_FS_USAGE and ID_PART_TABLE_TYPE properties of state name.
    static Corvane::StorageVolume::UsageType usageOf(const LinuxDeviceRecord &record);
    // The label with udev's "\xHH" escapes of ID_FS_LABEL_ENC undone.
    static QString labelOf(const LinuxDeviceRecord &record);
    // Whether user interfaces leave the device out as udev's rules and the disk service's
    // ask (UDISKS_IGNORE=1), and as the library does for a snap package's loop device, which
    // the system mounts below /snap for its own use.
    static bool isHidden(const LinuxDeviceRecord &record);
};

} // namespace Linux
} // namespace Backends
} // namespace Corvane

#endif
