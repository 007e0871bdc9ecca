// SPDX-License-Identifier: MIT
#include "linuxnetworkshare.h"

namespace Corvane {
namespace Backends {
namespace Linux {

// Answers type and address from the share part of the device's record at each call, keeping no
// copy; the type is cast, so the record must hold the contract enum's values.
LinuxNetworkShare::LinuxNetworkShare(LinuxDevice *device)
    : LinuxDeviceInterface(device)
{
}

LinuxNetworkShare::~LinuxNetworkShare() = default;

Corvane::NetworkShare::ShareType LinuxNetworkShare::type() const
{
    return Corvane::NetworkShare::ShareType(record().share.type);
}

QUrl LinuxNetworkShare::url() const
{
    return record().share.url;
}

} // namespace Linux
} // namespace Backends
} // namespace Corvane
