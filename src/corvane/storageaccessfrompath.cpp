// SPDX-License-Identifier: MIT
#include "device.h"
#include "device_p.h"

#include <corvane/contracts/storageaccess.h>
#include <corvane/interfaces/storageaccess.h>
#include <corvane/interfaces/storagevolume.h>

namespace Corvane {

namespace {

// The length of the directory that mountPath names, when path lies in it (at a directory
// boundary, so "/media/disk" holds "/media/disk/a" but not "/media/disks"); -1 otherwise.
// The root "/" holds every absolute path, with length 0.
qsizetype heldLength(const QString &path, const QString &mountPath)
{
    if (!path.startsWith(mountPath))
        return -1;
    const qsizetype length =
            mountPath.endsWith(QLatin1Char('/')) ? mountPath.size() - 1 : mountPath.size();
    if (path.size() == length || path.at(length) == QLatin1Char('/'))
        return length;
    return -1;
}

} // namespace

Device Device::storageAccessFromPath(const QString &path)
{
    Device result;
    qsizetype matchLength = 0;
    const QList<Device> candidates = listFromType(DeviceInterface::StorageAccess);
    for (const Device &candidate : candidates) {
        // Only file systems hold paths; an access without a volume (a share) is considered.
        const StorageVolume *volume = candidate.as<StorageVolume>();
        if (volume && volume->usage() != StorageVolume::FileSystem)
            continue;
        const StorageAccess *access = candidate.as<StorageAccess>();
        if (!access)
            continue;
        // The volume's own path, then its other mounts (a folder of it bound elsewhere), which
        // hold the files below them too.
        auto *backend = qobject_cast<Ifaces::StorageAccess *>(
                candidate.d->interfaceBackendObject(DeviceInterface::StorageAccess));
        const QStringList mountPaths =
                backend ? backend->mountPaths() : QStringList{access->filePath()};
        for (const QString &mountPath : mountPaths) {
            // The full length decides, so a later "/mnt/" replaces an earlier "/mnt".
            if (mountPath.size() <= matchLength)
                continue;
            const qsizetype length = heldLength(path, mountPath);
            if (length >= 0) {
                result = candidate;
                matchLength = length;
            }
        }
    }
    return result;
}

} // namespace Corvane
