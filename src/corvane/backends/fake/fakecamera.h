// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_FAKE_FAKECAMERA_H
#define CORVANE_BACKENDS_FAKE_FAKECAMERA_H

#include "fakedeviceinterface.h"

#include <corvane/contracts/camera.h>

namespace Corvane {
namespace Backends {
namespace Fake {

class FakeCamera : public FakeDeviceInterface, public Corvane::Ifaces::Camera
{
    Q_OBJECT
    Q_INTERFACES(Corvane::Ifaces::Camera)
public:
    explicit FakeCamera(FakeDevice *device);

public Q_SLOTS:
    // Without an explicit list the answer still has one entry, which may be an empty string.
    QStringList supportedProtocols() const override;
    // The protocol is ignored, so one device gives the same drivers for every protocol.
    QStringList supportedDrivers(QString protocol) const override;
    // Answers an invalid QVariant whatever the driver.
    QVariant driverHandle(const QString &driver) const override;
};

} // namespace Fake
} // namespace Backends
} // namespace Corvane

#endif
