#include "portablemediaplayer.h"
#include "portablemediaplayer_p.h"

#include <corvane/ifaces/portablemediaplayer.h>

namespace Corvane {

PortableMediaPlayer::PortableMediaPlayer(QObject *backendObject)
    : DeviceInterface(*new PortableMediaPlayerPrivate, backendObject)
{ }

QStringList PortableMediaPlayer::supportedProtocols() const
{
    Q_D(const PortableMediaPlayer);
    return d->forward<Ifaces::PortableMediaPlayer>(
        QStringList(), &Ifaces::PortableMediaPlayer::supportedProtocols);
}

QStringList PortableMediaPlayer::supportedDrivers(QString protocol) const
{
    Q_D(const PortableMediaPlayer);
    return d->forward<Ifaces::PortableMediaPlayer>(
        QStringList(), &Ifaces::PortableMediaPlayer::supportedDrivers, protocol);
}

QVariant PortableMediaPlayer::driverHandle(const QString &driver) const
{
    Q_D(const PortableMediaPlayer);
    return d->forward<Ifaces::PortableMediaPlayer>(
        QVariant(), &Ifaces::PortableMediaPlayer::driverHandle, driver);
}

} // namespace Corvane
