// SPDX-License-Identifier: MIT
#include "fakecamera.h"

namespace Corvane {
namespace Backends {
namespace Fake {

FakeCamera::FakeCamera(FakeDevice *device)
    : FakeDeviceInterface(device)
{ }

// "cameraProtocols" and "cameraDrivers", when present, list what the camera offers; without
// them a camera has one access method and the gphoto driver or none.
QStringList FakeCamera::supportedProtocols() const
{
    const QVariant protocols = readOwnValue(Key::CameraProtocols);
    if (protocols.isValid())
        return toList(protocols, Simplify);
    // An absent access method still makes one (empty) protocol.
    return { readString(Key::AccessMethod) };
}

QStringList FakeCamera::supportedDrivers(QString protocol) const
{
    Q_UNUSED(protocol);
    const QVariant drivers = readOwnValue(Key::CameraDrivers);
    if (drivers.isValid())
        return toList(drivers, Simplify);
    if (!readBool(Key::GphotoSupport))
        return QStringList();
    return { QStringLiteral("gphoto") };
}

QVariant FakeCamera::driverHandle(const QString &driver) const
{
    Q_UNUSED(driver);
    return QVariant();
}

} // namespace Fake
} // namespace Backends
} // namespace Corvane
