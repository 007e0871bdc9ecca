// SPDX-License-Identifier: MIT
#include "linuxstorageaccess.h"

#include "udisksclient.h"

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

bool LinuxStorageAccess::isIgnored() const
{
    return record().flag("UDISKS_IGNORE");
}

bool LinuxStorageAccess::isEncrypted() const
{
    // The container itself, or the clear side opened from one.
    return record().value("ID_FS_TYPE") == QLatin1String("crypto_LUKS")
            || !record().access.containerUdi.isEmpty();
}

bool LinuxStorageAccess::setup()
{
    UDisksClient *client = disks();
    if (!client || record().kind == LinuxDeviceRecord::Share || record().devnode.isEmpty()
        || record().access.accessible)
        return false;
    const QString udi = record().udi;
    Q_EMIT setupRequested(udi);
    client->mount(record().devnode, {}, this, [this, udi](const UDisksResult &result) {
        Q_EMIT setupDone(result.error, errorData(result), udi);
    });
    return true;
}

bool LinuxStorageAccess::teardown()
{
    UDisksClient *client = disks();
    if (!client || record().kind == LinuxDeviceRecord::Share || record().devnode.isEmpty()
        || !record().access.accessible)
        return false;
    const QString udi = record().udi;
    Q_EMIT teardownRequested(udi);
    client->unmount(record().devnode, {}, this, [this, udi](const UDisksResult &result) {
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
