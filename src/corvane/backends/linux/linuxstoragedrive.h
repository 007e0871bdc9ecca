// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_LINUX_LINUXSTORAGEDRIVE_H
#define CORVANE_BACKENDS_LINUX_LINUXSTORAGEDRIVE_H

#include "linuxblock.h"

#include <corvane/contracts/storagedrive.h>

namespace Corvane {
namespace Backends {
namespace Linux {

// A whole disk: bus and kind from the udev ID_* properties, size and removability from sysfs.
// safelyRemove() asks the system's disk service to unmount and lock what the drive holds and
// to power it off (or eject its medium), announced by safelyRemoveRequested, and
// safelyRemoveDone follows with the service's answer unless the drive leaves first.
class LinuxStorageDrive : public LinuxBlock, public virtual Corvane::Ifaces::StorageDrive
{
    Q_OBJECT
    Q_INTERFACES(Corvane::Ifaces::DeviceInterface Corvane::Ifaces::Block
                         Corvane::Ifaces::StorageDrive)
public:
    explicit LinuxStorageDrive(LinuxDevice *device);
    ~LinuxStorageDrive() override;

    Corvane::StorageDrive::Bus bus() const override;
    Corvane::StorageDrive::DriveType driveType() const override;
    bool isRemovable() const override;
    bool isHotpluggable() const override;
    qulonglong size() const override;
    QDateTime timeDetected() const override;
    QDateTime timeMediaDetected() const override;
    bool canPowerOff() const override;
    bool safelyRemove() override;

Q_SIGNALS:
    void safelyRemoveRequested(const QString &udi) override;
    void safelyRemoveDone(Corvane::ErrorType error, QVariant errorData,
                          const QString &udi) override;

private:
    bool m_removing = false;
};

} // namespace Linux
} // namespace Backends
} // namespace Corvane

#endif
