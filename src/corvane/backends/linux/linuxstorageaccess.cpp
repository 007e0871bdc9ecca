// SPDX-License-Identifier: MIT
#include "linuxstorageaccess.h"

#include "udisksclient.h"

namespace Corvane {
namespace Backends {
namespace Linux {

// Shows whether a volume or share is mounted and where, and asks the disk service to change that.
// The answers come from the device's state, whose accessibilityChanged is passed on. A request
// emits its Requested signal before the call to UDisksClient and its Done signal from the
// callback.
LinuxStorageAccess::LinuxStorageAccess(LinuxDevice *device)
    : LinuxDeviceInterface(device)
{
    connect(state(), &LinuxDeviceState::accessibilityChanged, this,
            &LinuxStorageAccess::accessibilityChanged);
}

LinuxStorageAccess::~LinuxStorageAccess() = default;

bool LinuxStorageAccess::isAccessible() const
{
    return state()->accessible;
}

QString LinuxStorageAccess::filePath() const
{
    return state()->mountPoint;
}

bool LinuxStorageAccess::isIgnored() const
{
    return state()->flag("UDISKS_IGNORE");
}

bool LinuxStorageAccess::isEncrypted() const
{
    // The container itself, or the clear side opened from one.
    return state()->value("ID_FS_TYPE") == QLatin1String("crypto_LUKS")
            || !state()->containerUdi.isEmpty();
}

bool LinuxStorageAccess::setup()
{
    UDisksClient *disks = state()->disks;
    // All refusals come before the first signal, so each setupRequested belongs to a request that
    // is handed to the client.
    if (!disks || state()->kind == LinuxDeviceState::Share || state()->devnode.isEmpty()
        || state()->accessible)
        return false;
    const QString udi = state()->udi;
    Q_EMIT setupRequested(udi);
    disks->mount(state()->devnode, {}, this, [this, udi](const UDisksResult &result) {
        // Only reports the outcome; accessible is left alone here, so a caller should not take
        // setupDone as proof that filePath() is already filled in.
        Q_EMIT setupDone(result.error, errorData(result), udi);
    });
    return true;
}

bool LinuxStorageAccess::teardown()
{
    UDisksClient *disks = state()->disks;
    // The mirror of setup(): here the volume has to be mounted.
    if (!disks || state()->kind == LinuxDeviceState::Share || state()->devnode.isEmpty()
        || !state()->accessible)
        return false;
    // Kept for the callback, which runs with its own copy.
    const QString udi = state()->udi;
    Q_EMIT teardownRequested(udi);
    disks->unmount(state()->devnode, {}, this, [this, udi](const UDisksResult &result) {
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
