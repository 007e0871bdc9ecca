// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_LINUX_LINUXOPTICALDRIVE_H
#define CORVANE_BACKENDS_LINUX_LINUXOPTICALDRIVE_H

#include "linuxstoragedrive.h"

#include <corvane/contracts/opticaldrive.h>

namespace Corvane {
namespace Backends {
namespace Linux {

// An optical drive: the media it handles from the ID_CDROM_* properties. udev knows no
// speeds, so those read 0. The eject button's uevent gives ejectPressed. eject() asks the
// system's disk service to unmount the disc's file systems and eject it, announced by
// ejectRequested, and ejectDone follows with the service's answer.
class LinuxOpticalDrive : public LinuxStorageDrive, public virtual Corvane::Ifaces::OpticalDrive
{
    Q_OBJECT
    Q_INTERFACES(Corvane::Ifaces::DeviceInterface Corvane::Ifaces::Block
                         Corvane::Ifaces::StorageDrive Corvane::Ifaces::OpticalDrive)
public:
    explicit LinuxOpticalDrive(LinuxDevice *device);
    ~LinuxOpticalDrive() override;

    Corvane::OpticalDrive::MediumTypes supportedMedia() const override;
    int readSpeed() const override;
    int writeSpeed() const override;
    QList<int> writeSpeeds() const override;
    bool eject() override;

Q_SIGNALS:
    void ejectPressed(const QString &udi) override;
    void ejectDone(Corvane::ErrorType error, QVariant errorData, const QString &udi) override;
    void ejectRequested(const QString &udi);

protected:
    void relayState() override;
};

} // namespace Linux
} // namespace Backends
} // namespace Corvane

#endif
