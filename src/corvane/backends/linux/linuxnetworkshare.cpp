// SPDX-License-Identifier: MIT
#include "linuxnetworkshare.h"

namespace Corvane {
namespace Backends {
namespace Linux {

LinuxNetworkShare::LinuxNetworkShare(LinuxDevice *device)
    : LinuxDeviceInterface(device)
{
}

LinuxNetworkShare::~LinuxNetworkShare() = default;

Corvane::NetworkShare::ShareType LinuxNetworkShare::type() const
{
    // The cast checks nothing: whatever the state holds in shareType becomes the ShareType, so the
    // code that fills that field must keep to the enum's numbering.
    return Corvane::NetworkShare::ShareType(state()->shareType);
}

QUrl LinuxNetworkShare::url() const
{
    return state()->shareUrl;
}

} // namespace Linux
} // namespace Backends
} // namespace Corvane
