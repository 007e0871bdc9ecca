// SPDX-License-Identifier: MIT
#include "linuxstorageaccess.h"

#include "linuxdiskrequests.h"
#include "linuxstoragevolume.h"

namespace Corvane {
namespace Backends {
namespace Linux {

LinuxStorageAccess::LinuxStorageAccess(LinuxDevice *device)
    : LinuxDeviceInterface(device)
{
}

LinuxStorageAccess::~LinuxStorageAccess() = default;

void LinuxStorageAccess::relayState()
{
    connect(state(), &LinuxDeviceState::accessibilityChanged, this,
            &LinuxStorageAccess::accessibilityChanged);
}

bool LinuxStorageAccess::isAccessible() const
{
    return record().access.accessible;
}

QString LinuxStorageAccess::filePath() const
{
    return record().access.mountPoint;
}

QStringList LinuxStorageAccess::mountPaths() const
{
    return record().access.mountPaths;
}

bool LinuxStorageAccess::isIgnored() const
{
    return LinuxStorageVolume::isHidden(record());
}

bool LinuxStorageAccess::isEncrypted() const
{
    // Any encrypted container (LUKS, BitLocker, TrueCrypt, ...), a clear side opened from one,
    // or a volume built on clear sides (a logical volume inside LUKS).
    return record().isEncryptedContainer()
            || record().access.encrypted || !record().access.containerUdi.isEmpty();
}

bool LinuxStorageAccess::setup()
{
    LinuxDiskRequests *requests = disks();
    if (!requests || record().kind == LinuxDeviceRecord::Share || record().devnode.isEmpty()
        || record().access.accessible)
        return false;
    const QString udi = record().udi;
    Q_EMIT setupRequested(udi);
    // Done once filePath() answers the mount point.
    requests->setup(*state(), this, [this, udi](const UDisksResult &result) {
        Q_EMIT setupDone(result.error, errorData(result), udi);
    });
    return true;
}

bool LinuxStorageAccess::teardown()
{
    LinuxDiskRequests *requests = disks();
    // An unlocked container is locked; the disk service unmounts its clear side first.
    const bool inUse = record().access.accessible || record().access.opened;
    if (!requests || record().kind == LinuxDeviceRecord::Share || record().devnode.isEmpty()
        || !inUse)
        return false;
    const QString udi = record().udi;
    Q_EMIT teardownRequested(udi);
    // Done once isAccessible() is false.
    requests->teardown(*state(), this, [this, udi](const UDisksResult &result) {
        Q_EMIT teardownDone(result.error, errorData(result), udi);
    });
    return true;
}

QVariant LinuxStorageAccess::errorData(const UDisksResult &result)
{
    return result.error == Corvane::NoError ? QVariant() : QVariant(result.message);
}

} // namespace Linux
} // namespace Backends
} // namespace Corvane
