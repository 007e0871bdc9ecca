// SPDX-License-Identifier: MIT
#include "fakecamera.h"

namespace Corvane {
namespace Backends {
namespace Fake {

FakeCamera::FakeCamera(FakeDevice *device)
    : FakeDeviceInterface(device)
{ }

QStringList FakeCamera::supportedProtocols() const
{
    // A camera has one access method; an absent one still makes one (empty) protocol.
    return { readString(Key::AccessMethod) };
}

QStringList FakeCamera::supportedDrivers(QString protocol) const
{
    Q_UNUSED(protocol);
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
