// SPDX-License-Identifier: MIT
#include "genericinterface.h"
#include "deviceinterface_p.h"

#include <corvane/contracts/genericinterface.h>

namespace Corvane {

namespace {

// Lets signature-text and queued connections carry change maps.
const int changeMapTypeId = qRegisterMetaType<QMap<QString, int>>("QMap<QString,int>");

} // namespace

// The class adds no private data of its own, so the base gets a plain DeviceInterfacePrivate, the
// object the getters below reach through Q_D(const DeviceInterface).
GenericInterface::GenericInterface(QObject *backendObject)
    : DeviceInterface(*new DeviceInterfacePrivate, backendObject)
{
    // Only the registration run by the constant's initialiser matters; naming it here avoids an
    // unused-variable warning.
    Q_UNUSED(changeMapTypeId);
}

// The first argument of forward() is the fallback answer for when the backend is gone.
QVariant GenericInterface::property(const QString &key) const
{
    Q_D(const DeviceInterface);
    return d->forward<Ifaces::GenericInterface>(QVariant(), &Ifaces::GenericInterface::property,
                                                key);
}

// Returned by value, so the caller's map does not follow later changes.
QMap<QString, QVariant> GenericInterface::allProperties() const
{
    Q_D(const DeviceInterface);
    return d->forward<Ifaces::GenericInterface>(QMap<QString, QVariant>(),
                                                &Ifaces::GenericInterface::allProperties);
}

// False can mean either a missing key or a lost backend.
bool GenericInterface::propertyExists(const QString &key) const
{
    Q_D(const DeviceInterface);
    return d->forward<Ifaces::GenericInterface>(false, &Ifaces::GenericInterface::propertyExists,
                                                key);
}

} // namespace Corvane
