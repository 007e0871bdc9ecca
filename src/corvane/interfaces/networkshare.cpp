// SPDX-License-Identifier: MIT
#include "networkshare.h"
#include "deviceinterface_p.h"

#include <corvane/contracts/networkshare.h>

namespace Corvane {

// Forwards the share's kind and location to the backend's Ifaces::NetworkShare, with a fallback
// for each.
NetworkShare::NetworkShare(QObject *backendObject)
    : DeviceInterface(*new DeviceInterfacePrivate, backendObject)
{ }

NetworkShare::ShareType NetworkShare::type() const
{
    Q_D(const DeviceInterface);
    return d->forward<Ifaces::NetworkShare>(Unknown, &Ifaces::NetworkShare::type);
}

QUrl NetworkShare::url() const
{
    Q_D(const DeviceInterface);
    // A default-constructed QUrl is both empty and invalid, so callers can test isValid() before
    // using it.
    return d->forward<Ifaces::NetworkShare>(QUrl(), &Ifaces::NetworkShare::url);
}

} // namespace Corvane
