// SPDX-License-Identifier: MIT
#include "portablemediaplayer.h"
#include "deviceinterface_p.h"

#include <corvane/contracts/portablemediaplayer.h>

namespace Corvane {

// Passes queries about a player's protocols, drivers and driver handles to the backend's
// Ifaces::PortableMediaPlayer, adding the caller's argument where there is one.
PortableMediaPlayer::PortableMediaPlayer(QObject *backendObject)
    : DeviceInterface(*new DeviceInterfacePrivate, backendObject)
{ }

QStringList PortableMediaPlayer::supportedProtocols() const
{
    Q_D(const DeviceInterface);
    return d->forward<Ifaces::PortableMediaPlayer>(
        QStringList(), &Ifaces::PortableMediaPlayer::supportedProtocols);
}

QStringList PortableMediaPlayer::supportedDrivers(QString protocol) const
{
    Q_D(const DeviceInterface);
    // The protocol is not checked or filtered here; a null one, the default, reaches the backend
    // as it is.
    return d->forward<Ifaces::PortableMediaPlayer>(
        QStringList(), &Ifaces::PortableMediaPlayer::supportedDrivers, protocol);
}

QVariant PortableMediaPlayer::driverHandle(const QString &driver) const
{
    Q_D(const DeviceInterface);
    // Callers should test isValid() on the result, since the fallback is a QVariant that holds
    // nothing.
    return d->forward<Ifaces::PortableMediaPlayer>(
        QVariant(), &Ifaces::PortableMediaPlayer::driverHandle, driver);
}

} // namespace Corvane
