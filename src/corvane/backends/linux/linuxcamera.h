// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_LINUX_LINUXCAMERA_H
#define CORVANE_BACKENDS_LINUX_LINUXCAMERA_H

#include "linuxdeviceinterface.h"

#include <corvane/contracts/camera.h>

namespace Corvane {
namespace Backends {
namespace Linux {

// A still camera on USB that libgphoto2 drives (ID_GPHOTO2), or a video4linux capture device.
class LinuxCamera : public LinuxDeviceInterface, public Corvane::Ifaces::Camera
{
    Q_OBJECT
    Q_INTERFACES(Corvane::Ifaces::DeviceInterface Corvane::Ifaces::Camera)
public:
    explicit LinuxCamera(LinuxDevice *device);
    ~LinuxCamera() override;

    // "ptp" or "usb" for a still camera, "video4linux" for a capture device.
    QStringList supportedProtocols() const override;
    // "gphoto" for a still camera, "video4linux" for a capture device.
    QStringList supportedDrivers(QString protocol) const override;
    // For "gphoto" the list ("usb", bus number, device number); for "video4linux" the
    // device file.
    QVariant driverHandle(const QString &driver) const override;
};

} // namespace Linux
} // namespace Backends
} // namespace Corvane

#endif
