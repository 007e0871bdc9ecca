// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_FAKE_FAKEPORTABLEMEDIAPLAYER_H
#define CORVANE_BACKENDS_FAKE_FAKEPORTABLEMEDIAPLAYER_H

#include "fakedeviceinterface.h"

#include <corvane/contracts/portablemediaplayer.h>

namespace Corvane {
namespace Backends {
namespace Fake {

// Answers media player queries from the fake device's stored lists and keeps no field of its own.
// The arguments select nothing: supportedDrivers() gives the same list for every protocol, and
// driverHandle() gives an invalid QVariant for every driver.
class FakePortableMediaPlayer : public FakeDeviceInterface,
                                public Corvane::Ifaces::PortableMediaPlayer
{
    Q_OBJECT
    Q_INTERFACES(Corvane::Ifaces::PortableMediaPlayer)
public:
    explicit FakePortableMediaPlayer(FakeDevice *device);

public Q_SLOTS:
    QStringList supportedProtocols() const override;
    QStringList supportedDrivers(QString protocol) const override;
    QVariant driverHandle(const QString &driver) const override;
};

} // namespace Fake
} // namespace Backends
} // namespace Corvane

#endif
