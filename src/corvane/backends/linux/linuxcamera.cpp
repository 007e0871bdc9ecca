// SPDX-License-Identifier: MIT
#include "linuxcamera.h"

namespace Corvane {
namespace Backends {
namespace Linux {

// Answers the camera contract from the device's record, keeping no data of its own. The record's
// kind separates video4linux devices from still cameras, and the answers build on each other: a
// protocol narrows the drivers, and a handle is given only for a listed driver.
LinuxCamera::LinuxCamera(LinuxDevice *device)
    : LinuxDeviceInterface(device)
{
}

LinuxCamera::~LinuxCamera() = default;

QStringList LinuxCamera::supportedProtocols() const
{
    if (record().kind == LinuxDeviceRecord::Webcam)
        return {QStringLiteral("video4linux")};
    if (record().value("GPHOTO2_DRIVER") == QLatin1String("PTP"))
        return {QStringLiteral("ptp")};
    return {QStringLiteral("usb")};
}

QStringList LinuxCamera::supportedDrivers(QString protocol) const
{
    if (!protocol.isEmpty() && !supportedProtocols().contains(protocol))
        return QStringList();
    if (record().kind == LinuxDeviceRecord::Webcam)
        return {QStringLiteral("video4linux")};
    return {QStringLiteral("gphoto")};
}

QVariant LinuxCamera::driverHandle(const QString &driver) const
{
    // The empty protocol skips the protocol filter, so a webcam asked for "gphoto" gets an invalid
    // QVariant rather than its device file.
    if (!supportedDrivers(QString()).contains(driver))
        return QVariant();
    if (record().kind == LinuxDeviceRecord::Webcam)
        return record().devnode;
    return QVariantList{QStringLiteral("usb"), int(readNumber("BUSNUM")),
                        int(readNumber("DEVNUM"))};
}

} // namespace Linux
} // namespace Backends
} // namespace Corvane
