// SPDX-License-Identifier: MIT
#include "linuxportablemediaplayer.h"

namespace Corvane {
namespace Backends {
namespace Linux {

// Tells how to reach a media player, preferring the lists in the record's player data and falling
// back on the MTP flag. The protocols decide the fallback driver, and the drivers decide whether
// driverHandle() gives a serial number.
LinuxPortableMediaPlayer::LinuxPortableMediaPlayer(LinuxDevice *device)
    : LinuxDeviceInterface(device)
{
}

LinuxPortableMediaPlayer::~LinuxPortableMediaPlayer() = default;

QStringList LinuxPortableMediaPlayer::supportedProtocols() const
{
    if (!record().player.accessProtocols.isEmpty())
        return record().player.accessProtocols;
    if (record().flag("ID_MTP_DEVICE"))
        return {QStringLiteral("mtp")};
    return {QStringLiteral("storage")};
}

QStringList LinuxPortableMediaPlayer::supportedDrivers(QString protocol) const
{
    // An empty protocol means no filter; one the player does not support yields no drivers.
    if (!protocol.isEmpty() && !supportedProtocols().contains(protocol))
        return QStringList();
    if (!record().player.drivers.isEmpty())
        return record().player.drivers;
    if (supportedProtocols().contains(QLatin1String("mtp")))
        return {QStringLiteral("mtp")};
    return QStringList();
}

QVariant LinuxPortableMediaPlayer::driverHandle(const QString &driver) const
{
    // The empty protocol lifts the filter, so the driver is checked against the player's whole
    // list.
    if (driver != QLatin1String("mtp") || !supportedDrivers(QString()).contains(driver))
        return QVariant();
    const QString serial = record().value("ID_SERIAL_SHORT");
    return serial.isEmpty() ? record().value("serial") : serial;
}

} // namespace Linux
} // namespace Backends
} // namespace Corvane
