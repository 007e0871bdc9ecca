// SPDX-License-Identifier: MIT
#include "camera.h"
#include "deviceinterface_p.h"

#include <corvane/contracts/camera.h>

namespace Corvane {

// Passes camera queries, with their protocol or driver argument, to the backend's Ifaces::Camera.
Camera::Camera(QObject *backendObject)
    : DeviceInterface(*new DeviceInterfacePrivate, backendObject)
{ }

QStringList Camera::supportedProtocols() const
{
    Q_D(const DeviceInterface);
    return d->forward<Ifaces::Camera>(QStringList(), &Ifaces::Camera::supportedProtocols);
}

QStringList Camera::supportedDrivers(QString protocol) const
{
    Q_D(const DeviceInterface);
    // A null protocol is handed on unchanged, so the backend has to treat it as any protocol;
    // reading the supportedDrivers property takes this path through the default argument.
    return d->forward<Ifaces::Camera>(QStringList(), &Ifaces::Camera::supportedDrivers, protocol);
}

QVariant Camera::driverHandle(const QString &driver) const
{
    Q_D(const DeviceInterface);
    return d->forward<Ifaces::Camera>(QVariant(), &Ifaces::Camera::driverHandle, driver);
}

} // namespace Corvane
