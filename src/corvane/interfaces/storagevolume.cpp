// SPDX-License-Identifier: MIT
#include "storagevolume.h"
#include "deviceinterface_p.h"

#include <corvane/contracts/storagevolume.h>

namespace Corvane {

// Answers for a volume by forwarding each call to the backend's Ifaces::StorageVolume contract,
// with a fallback for a backend that is gone. Two answers are reworked on the way out: uuid() is
// put in lower case, and encryptedContainer() turns a udi into a Device. Nothing is stored, so
// every call asks again.
StorageVolume::StorageVolume(QObject *backendObject)
    : DeviceInterface(*new DeviceInterfacePrivate, backendObject)
{
}

StorageVolume::StorageVolume(DeviceInterfacePrivate &dd, QObject *backendObject)
    : DeviceInterface(dd, backendObject)
{
}

bool StorageVolume::isIgnored() const
{
    Q_D(const DeviceInterface);
    return d->forward<Ifaces::StorageVolume>(true, &Ifaces::StorageVolume::isIgnored);
}

StorageVolume::UsageType StorageVolume::usage() const
{
    Q_D(const DeviceInterface);
    return d->forward<Ifaces::StorageVolume>(Unused, &Ifaces::StorageVolume::usage);
}

QString StorageVolume::fsType() const
{
    Q_D(const DeviceInterface);
    return d->forward<Ifaces::StorageVolume>(QString(), &Ifaces::StorageVolume::fsType);
}

QString StorageVolume::label() const
{
    Q_D(const DeviceInterface);
    return d->forward<Ifaces::StorageVolume>(QString(), &Ifaces::StorageVolume::label);
}

QString StorageVolume::uuid() const
{
    Q_D(const DeviceInterface);
    // A backend may report either case: "1A2B-3C4D" comes out as "1a2b-3c4d", so callers must
    // compare with lower case text.
    return d->forward<Ifaces::StorageVolume>(QString(), &Ifaces::StorageVolume::uuid).toLower();
}

qulonglong StorageVolume::size() const
{
    Q_D(const DeviceInterface);
    return d->forward<Ifaces::StorageVolume>(qulonglong(0), &Ifaces::StorageVolume::size);
}

Device StorageVolume::encryptedContainer() const
{
    Q_D(const DeviceInterface);
    // The contract gives only a udi; an empty one, which is also the fallback, makes the invalid
    // null device.
    return Device(d->forward<Ifaces::StorageVolume>(
            QString(), &Ifaces::StorageVolume::encryptedContainerUdi));
}

} // namespace Corvane
