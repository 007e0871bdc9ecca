// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_LINUX_LINUXNETWORKSHARE_H
#define CORVANE_BACKENDS_LINUX_LINUXNETWORKSHARE_H

#include "linuxdeviceinterface.h"

#include <corvane/contracts/networkshare.h>

namespace Corvane {
namespace Backends {
namespace Linux {

// An nfs, cifs or smb3 mount of the mount table.
class LinuxNetworkShare : public LinuxDeviceInterface, public Corvane::Ifaces::NetworkShare
{
    Q_OBJECT
    Q_INTERFACES(Corvane::Ifaces::DeviceInterface Corvane::Ifaces::NetworkShare)
public:
    explicit LinuxNetworkShare(LinuxDevice *device);
    ~LinuxNetworkShare() override;

    Corvane::NetworkShare::ShareType type() const override;
    QUrl url() const override;
};

} // namespace Linux
} // namespace Backends
} // namespace Corvane

#endif
