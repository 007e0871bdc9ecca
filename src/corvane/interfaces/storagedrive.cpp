#include "storagedrive.h"
#include "storagedrive_p.h"

#include <corvane/ifaces/storagedrive.h>

namespace Corvane {

StorageDrive::StorageDrive(QObject *backendObject)
    : DeviceInterface(*new StorageDrivePrivate, backendObject)
{
}

StorageDrive::StorageDrive(StorageDrivePrivate &dd, QObject *backendObject)
    : DeviceInterface(dd, backendObject)
{
}

StorageDrive::Bus StorageDrive::bus() const
{
    Q_D(const StorageDrive);
    return d->forward<Ifaces::StorageDrive>(Platform, &Ifaces::StorageDrive::bus);
}

StorageDrive::DriveType StorageDrive::driveType() const
{
    Q_D(const StorageDrive);
    return d->forward<Ifaces::StorageDrive>(HardDisk, &Ifaces::StorageDrive::driveType);
}

bool StorageDrive::isRemovable() const
{
    Q_D(const StorageDrive);
    return d->forward<Ifaces::StorageDrive>(false, &Ifaces::StorageDrive::isRemovable);
}

bool StorageDrive::isHotpluggable() const
{
    Q_D(const StorageDrive);
    return d->forward<Ifaces::StorageDrive>(false, &Ifaces::StorageDrive::isHotpluggable);
}

qulonglong StorageDrive::size() const
{
    Q_D(const StorageDrive);
    return d->forward<Ifaces::StorageDrive>(qulonglong(0), &Ifaces::StorageDrive::size);
}

QDateTime StorageDrive::timeDetected() const
{
    Q_D(const StorageDrive);
    return d->forward<Ifaces::StorageDrive>(QDateTime(), &Ifaces::StorageDrive::timeDetected);
}

QDateTime StorageDrive::timeMediaDetected() const
{
    Q_D(const StorageDrive);
    return d->forward<Ifaces::StorageDrive>(QDateTime(),
                                            &Ifaces::StorageDrive::timeMediaDetected);
}

} // namespace Corvane
