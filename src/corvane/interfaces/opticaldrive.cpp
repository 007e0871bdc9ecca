// SPDX-License-Identifier: MIT
#include "opticaldrive.h"
#include "deviceinterface_p.h"

#include <corvane/contracts/opticaldrive.h>

namespace Corvane {

namespace {

// Lets the writeSpeeds property be read as a variant and iterated without knowing its
// element type.
const int speedListTypeId = qRegisterMetaType<QList<int>>("QList<int>");

// The flags type is otherwise known only as QFlags<Corvane::OpticalDrive::MediumType>.
const int mediumTypesId =
        qRegisterMetaType<OpticalDrive::MediumTypes>("Corvane::OpticalDrive::MediumTypes");

} // namespace

OpticalDrive::OpticalDrive(QObject *backendObject)
    : StorageDrive(*new DeviceInterfacePrivate, backendObject)
{
    Q_UNUSED(speedListTypeId);
    Q_UNUSED(mediumTypesId);
}

OpticalDrive::MediumTypes OpticalDrive::supportedMedia() const
{
    Q_D(const DeviceInterface);
    return d->forward<Ifaces::OpticalDrive>(MediumTypes(),
                                            &Ifaces::OpticalDrive::supportedMedia);
}

int OpticalDrive::readSpeed() const
{
    Q_D(const DeviceInterface);
    return d->forward<Ifaces::OpticalDrive>(0, &Ifaces::OpticalDrive::readSpeed);
}

int OpticalDrive::writeSpeed() const
{
    Q_D(const DeviceInterface);
    return d->forward<Ifaces::OpticalDrive>(0, &Ifaces::OpticalDrive::writeSpeed);
}

QList<int> OpticalDrive::writeSpeeds() const
{
    Q_D(const DeviceInterface);
    return d->forward<Ifaces::OpticalDrive>(QList<int>(), &Ifaces::OpticalDrive::writeSpeeds);
}

bool OpticalDrive::eject()
{
    Q_D(DeviceInterface);
    return d->forward<Ifaces::OpticalDrive>(false, &Ifaces::OpticalDrive::eject);
}

} // namespace Corvane
