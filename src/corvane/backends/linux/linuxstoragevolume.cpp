// SPDX-License-Identifier: MIT
#include "linuxstoragevolume.h"

#include "linuxsizes.h"
#include "udevtext.h"

namespace Corvane {
namespace Backends {
namespace Linux {

using Volume = Corvane::StorageVolume;

LinuxStorageVolume::LinuxStorageVolume(LinuxDevice *device)
    : LinuxBlock(device)
{
}

LinuxStorageVolume::~LinuxStorageVolume() = default;

// ID_FS_USAGE decides whenever it is set; the partition table properties count only without it. An
// extended DOS partition gives PartitionTable, a plain unformatted one of type 0x83 gives Unused.
Volume::UsageType LinuxStorageVolume::usageOf(const LinuxDeviceRecord &record)
{
    const QString usage = record.value("ID_FS_USAGE");
    if (usage == QLatin1String("filesystem"))
        return Volume::FileSystem;
    if (usage == QLatin1String("crypto"))
        return Volume::Encrypted;
    if (usage == QLatin1String("raid"))
        return Volume::Raid;
    if (!usage.isEmpty())
        return Volume::Other;
    // udev copies the disk's ID_PART_TABLE_TYPE to each of its partitions: on a partition only
    // an extended one (DOS types 0x05, 0x0f, 0x85) holds a partition table of its own.
    if (record.value("DEVTYPE") == QLatin1String("partition")) {
        // Compared as exact text, so the types stand here without a leading zero: "0x5", not
        // "0x05".
        static const QStringList extended = {QStringLiteral("0x5"), QStringLiteral("0xf"),
                                             QStringLiteral("0x85")};
        return record.value("ID_PART_ENTRY_SCHEME") == QLatin1String("dos")
                        && extended.contains(record.value("ID_PART_ENTRY_TYPE"))
                ? Volume::PartitionTable
                : Volume::Unused;
    }
    // Reached only by devices that are not partitions, where the table type describes the device's
    // own table.
    if (!record.value("ID_PART_TABLE_TYPE").isEmpty())
        return Volume::PartitionTable;
    return Volume::Unused;
}

QString LinuxStorageVolume::labelOf(const LinuxDeviceRecord &record)
{
    // The encoded form comes first because it keeps characters that udev replaces in ID_FS_LABEL:
    // "My Disk" is "My\x20Disk" here, but "My_Disk" there.
    const QString encoded = record.value("ID_FS_LABEL_ENC");
    if (!encoded.isEmpty())
        return decodeUdevText(encoded);
    return record.value("ID_FS_LABEL");
}

// Shared with LinuxStorageAccess::isIgnored(), which uses this test alone; the rule for swap
// applies only to the volume's own isIgnored().
bool LinuxStorageVolume::isHidden(const LinuxDeviceRecord &record)
{
    return record.flag("UDISKS_IGNORE")
            || record.value("loop/backing_file").startsWith(QLatin1String("/var/lib/snapd/snaps/"));
}

bool LinuxStorageVolume::isIgnored() const
{
    // Swap is of no use to a file manager either.
    return isHidden(record()) || record().value("ID_FS_TYPE") == QLatin1String("swap");
}

Volume::UsageType LinuxStorageVolume::usage() const
{
    return usageOf(record());
}

QString LinuxStorageVolume::fsType() const
{
    return record().value("ID_FS_TYPE");
}

QString LinuxStorageVolume::label() const
{
    return labelOf(record());
}

QString LinuxStorageVolume::uuid() const
{
    // FAT and NTFS identifiers come in upper case: "1A2B-3C4D" is answered as "1a2b-3c4d", so
    // compare against lower case.
    return record().value("ID_FS_UUID").toLower();
}

qulonglong LinuxStorageVolume::size() const
{
    return sectorsToBytes(record().value("size"));
}

QString LinuxStorageVolume::encryptedContainerUdi() const
{
    // LinuxStorageAccess::isEncrypted() takes a UDI here as a sign that the volume lies on
    // encrypted storage.
    return record().access.containerUdi;
}

} // namespace Linux
} // namespace Backends
} // namespace Corvane
