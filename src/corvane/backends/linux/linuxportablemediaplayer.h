// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_LINUX_LINUXPORTABLEMEDIAPLAYER_H
#define CORVANE_BACKENDS_LINUX_LINUXPORTABLEMEDIAPLAYER_H

#include "linuxdeviceinterface.h"

#include <corvane/contracts/portablemediaplayer.h>

namespace Corvane {
namespace Backends {
namespace Linux {

// A media player named by ID_MEDIA_PLAYER: an MTP device on USB, or a player seen as mass
// storage whose media-player-info file tells how to reach it.
class LinuxPortableMediaPlayer : public LinuxDeviceInterface,
                                 public Corvane::Ifaces::PortableMediaPlayer
{
    Q_OBJECT
    Q_INTERFACES(Corvane::Ifaces::DeviceInterface Corvane::Ifaces::PortableMediaPlayer)
public:
    explicit LinuxPortableMediaPlayer(LinuxDevice *device);
    ~LinuxPortableMediaPlayer() override;

    // The file's AccessProtocol list; else "mtp" for an MTP device, "storage" for a disk.
    QStringList supportedProtocols() const override;
    // The file's Drivers list; else "mtp" for the "mtp" protocol.
    QStringList supportedDrivers(QString protocol) const override;
    // For "mtp" the device's serial number.
    QVariant driverHandle(const QString &driver) const override;
};

} // namespace Linux
} // namespace Backends
} // namespace Corvane

#endif
