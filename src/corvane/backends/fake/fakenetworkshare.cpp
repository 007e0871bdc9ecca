// SPDX-License-Identifier: MIT
#include "fakenetworkshare.h"

namespace Corvane {
namespace Backends {
namespace Fake {

// Answers share queries from the device's properties through the inherited read helpers, keeping
// no state of its own.
FakeNetworkShare::FakeNetworkShare(FakeDevice *device)
    : FakeDeviceInterface(device)
{ }

Corvane::NetworkShare::ShareType FakeNetworkShare::type() const
{
    return readName<Corvane::NetworkShare::ShareType>(Key::ShareType);
}

QUrl FakeNetworkShare::url() const
{
    // Tolerant parsing repairs common slips, such as encoding a space as %20.
    return QUrl(readString(Key::ShareUrl), QUrl::TolerantMode);
}

} // namespace Fake
} // namespace Backends
} // namespace Corvane
