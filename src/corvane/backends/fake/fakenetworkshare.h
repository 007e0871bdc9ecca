// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_FAKE_FAKENETWORKSHARE_H
#define CORVANE_BACKENDS_FAKE_FAKENETWORKSHARE_H

#include "fakedeviceinterface.h"

#include <corvane/contracts/networkshare.h>

namespace Corvane {
namespace Backends {
namespace Fake {

// Puts the network share contract on top of a fake device, which goes to the constructor. The two
// getters are plain const overrides here, not slots as in the neighbouring facades.
class FakeNetworkShare : public FakeDeviceInterface, public Corvane::Ifaces::NetworkShare
{
    Q_OBJECT
    Q_INTERFACES(Corvane::Ifaces::NetworkShare)
public:
    explicit FakeNetworkShare(FakeDevice *device);

    Corvane::NetworkShare::ShareType type() const override;
    QUrl url() const override;
};

} // namespace Fake
} // namespace Backends
} // namespace Corvane

#endif
