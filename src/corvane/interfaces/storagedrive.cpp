// SPDX-License-Identifier: MIT
#include "storagedrive.h"
#include "deviceinterface_p.h"

#include "device_p.h"

#include <corvane/device.h>
#include <corvane/contracts/storagedrive.h>
#include <corvane/interfaces/storageaccess.h>
#include <corvane/predicate/predicate.h>

namespace Corvane {

// Answers for a physical drive, mostly by forwarding the call to the backend's
// Ifaces::StorageDrive contract with a fallback for a backend that is gone. isInUse() is the
// exception: it goes from the facade to its owning device, lists the children and asks their
// StorageAccess facades. No answer is kept between calls.
StorageDrive::StorageDrive(QObject *backendObject)
    : DeviceInterface(*new DeviceInterfacePrivate, backendObject)
{
}

// For derived facades, which hand in their own private object in place of the plain
// DeviceInterfacePrivate.
StorageDrive::StorageDrive(DeviceInterfacePrivate &dd, QObject *backendObject)
    : DeviceInterface(dd, backendObject)
{
}

StorageDrive::Bus StorageDrive::bus() const
{
    Q_D(const DeviceInterface);
    // Platform is also a real bus value, so the result alone does not tell a missing backend from
    // a platform drive.
    return d->forward<Ifaces::StorageDrive>(Platform, &Ifaces::StorageDrive::bus);
}

StorageDrive::DriveType StorageDrive::driveType() const
{
    Q_D(const DeviceInterface);
    return d->forward<Ifaces::StorageDrive>(HardDisk, &Ifaces::StorageDrive::driveType);
}

bool StorageDrive::isRemovable() const
{
    Q_D(const DeviceInterface);
    return d->forward<Ifaces::StorageDrive>(false, &Ifaces::StorageDrive::isRemovable);
}

bool StorageDrive::isHotpluggable() const
{
    Q_D(const DeviceInterface);
    return d->forward<Ifaces::StorageDrive>(false, &Ifaces::StorageDrive::isHotpluggable);
}

qulonglong StorageDrive::size() const
{
    Q_D(const DeviceInterface);
    return d->forward<Ifaces::StorageDrive>(qulonglong(0), &Ifaces::StorageDrive::size);
}

bool StorageDrive::isInUse() const
{
    Q_D(const DeviceInterface);
    const DevicePrivate *owner = d->owningDevicePrivate();
    // Without its device the facade knows no children; an empty parent would list them all.
    if (!owner)
        return false;
    const QList<Device> children =
            Device::listFromQuery(Predicate(DeviceInterface::StorageAccess), owner->udi());
    // Every child is asked, so each ends up with its storage access facade.
    bool inUse = false;
    for (const Device &child : children) {
        if (!child.isDeviceInterface(DeviceInterface::StorageAccess))
            continue;
        const Corvane::StorageAccess *access = child.as<Corvane::StorageAccess>();
        // A child whose facade is null counts as not accessible.
        const bool accessible = access && access->isAccessible();
        // The child is asked before the ||, which would otherwise skip the call once inUse is
        // true. With a mounted first child and an unmounted second one, both are asked and the
        // result stays true.
        inUse = inUse || accessible;
    }
    return inUse;
}

QDateTime StorageDrive::timeDetected() const
{
    Q_D(const DeviceInterface);
    return d->forward<Ifaces::StorageDrive>(QDateTime(), &Ifaces::StorageDrive::timeDetected);
}

QDateTime StorageDrive::timeMediaDetected() const
{
    Q_D(const DeviceInterface);
    return d->forward<Ifaces::StorageDrive>(QDateTime(),
                                            &Ifaces::StorageDrive::timeMediaDetected);
}

bool StorageDrive::canPowerOff() const
{
    Q_D(const DeviceInterface);
    return d->forward<Ifaces::StorageDrive>(false, &Ifaces::StorageDrive::canPowerOff);
}

bool StorageDrive::safelyRemove()
{
    Q_D(DeviceInterface);
    // Only the request is passed on: unmounting the children is left to the backend, and true
    // means accepted, not finished.
    return d->forward<Ifaces::StorageDrive>(false, &Ifaces::StorageDrive::safelyRemove);
}

} // namespace Corvane
