// SPDX-License-Identifier: MIT
#include "linuxstoragevolume.h"

#include "linuxsizes.h"
#include "udevtext.h"

namespace Corvane {
namespace Backends {
namespace Linux {

using Volume = Corvane::StorageVolume;

// Describes a volume from the properties of its file system probe. Usage and label are worked out
// by static methods that need only a state, so that the presentation code can use them without an
// interface object; the members usage() and label() pass their own state to the same code.
LinuxStorageVolume::LinuxStorageVolume(LinuxDevice *device)
    : LinuxBlock(device)
{
}

LinuxStorageVolume::~LinuxStorageVolume() = default;

Volume::UsageType LinuxStorageVolume::usageOf(const LinuxDeviceState &state)
{
    const QString usage = state.value("ID_FS_USAGE");
    if (usage == QLatin1String("filesystem"))
        return Volume::FileSystem;
    if (usage == QLatin1String("crypto"))
        return Volume::Encrypted;
    if (usage == QLatin1String("raid"))
        return Volume::Raid;
    // A usage that is present but not listed above is Other, never Unused.
    if (!usage.isEmpty())
        return Volume::Other;
    // Reached only with no ID_FS_USAGE, so a recognised content outranks a partition table.
    if (!state.value("ID_PART_TABLE_TYPE").isEmpty())
        return Volume::PartitionTable;
    return Volume::Unused;
}

QString LinuxStorageVolume::labelOf(const LinuxDeviceState &state)
{
    // The escaped form is preferred as it keeps characters that udev replaces in the plain
    // ID_FS_LABEL.
    const QString encoded = state.value("ID_FS_LABEL_ENC");
    if (!encoded.isEmpty())
        return decodeUdevText(encoded);
    return state.value("ID_FS_LABEL");
}

bool LinuxStorageVolume::isIgnored() const
{
    // Swap and other volumes without a file system are of no use to a file manager.
    return state()->flag("UDISKS_IGNORE") || state()->value("ID_FS_TYPE") == QLatin1String("swap");
}

Volume::UsageType LinuxStorageVolume::usage() const
{
    return usageOf(*state());
}

QString LinuxStorageVolume::fsType() const
{
    return state()->value("ID_FS_TYPE");
}

QString LinuxStorageVolume::label() const
{
    return labelOf(*state());
}

QString LinuxStorageVolume::uuid() const
{
    // Lower case gives one spelling to compare: a FAT serial "1A2B-3C4D" becomes "1a2b-3c4d".
    return state()->value("ID_FS_UUID").toLower();
}

qulonglong LinuxStorageVolume::size() const
{
    // An unreadable count gives 0, not an error.
    return sectorsToBytes(state()->value("size"));
}

QString LinuxStorageVolume::encryptedContainerUdi() const
{
    // Empty unless the volume is the clear side of a container.
    return state()->containerUdi;
}

} // namespace Linux
} // namespace Backends
} // namespace Corvane
