// SPDX-License-Identifier: MIT
#include "storageaccess.h"
#include "deviceinterface_p.h"

#include <corvane/contracts/storageaccess.h>

namespace Corvane {

// Passes each question or request about a volume through DeviceInterfacePrivate::forward() to the
// backend object's Ifaces::StorageAccess contract. The first argument of forward() is the answer
// for a backend that is gone. Nothing is cached here, so two calls in a row may answer
// differently.
StorageAccess::StorageAccess(QObject *backendObject)
    : DeviceInterface(*new DeviceInterfacePrivate, backendObject)
{
}

bool StorageAccess::isAccessible() const
{
    // The constructor creates a plain DeviceInterfacePrivate, so d has that type and not
    // StorageAccessPrivate.
    Q_D(const DeviceInterface);
    return d->forward<Ifaces::StorageAccess>(false, &Ifaces::StorageAccess::isAccessible);
}

QString StorageAccess::filePath() const
{
    Q_D(const DeviceInterface);
    return d->forward<Ifaces::StorageAccess>(QString(), &Ifaces::StorageAccess::filePath);
}

bool StorageAccess::isIgnored() const
{
    Q_D(const DeviceInterface);
    // The fallback is true, unlike the false of the other bool methods here, so that a volume
    // without a backend is left out.
    return d->forward<Ifaces::StorageAccess>(true, &Ifaces::StorageAccess::isIgnored);
}

bool StorageAccess::isEncrypted() const
{
    Q_D(const DeviceInterface);
    return d->forward<Ifaces::StorageAccess>(false, &Ifaces::StorageAccess::isEncrypted);
}

bool StorageAccess::setup()
{
    Q_D(DeviceInterface);
    return d->forward<Ifaces::StorageAccess>(false, &Ifaces::StorageAccess::setup);
}

bool StorageAccess::teardown()
{
    Q_D(DeviceInterface);
    return d->forward<Ifaces::StorageAccess>(false, &Ifaces::StorageAccess::teardown);
}

bool StorageAccess::canCheck() const
{
    Q_D(const DeviceInterface);
    return d->forward<Ifaces::StorageAccess>(false, &Ifaces::StorageAccess::canCheck);
}

bool StorageAccess::check()
{
    Q_D(DeviceInterface);
    // The class declares no signal for the end of a check, unlike setupDone(), teardownDone() and
    // repairDone().
    return d->forward<Ifaces::StorageAccess>(false, &Ifaces::StorageAccess::check);
}

bool StorageAccess::canRepair() const
{
    Q_D(const DeviceInterface);
    return d->forward<Ifaces::StorageAccess>(false, &Ifaces::StorageAccess::canRepair);
}

bool StorageAccess::repair()
{
    Q_D(DeviceInterface);
    return d->forward<Ifaces::StorageAccess>(false, &Ifaces::StorageAccess::repair);
}

} // namespace Corvane
