// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_LINUX_LINUXGENERICINTERFACE_H
#define CORVANE_BACKENDS_LINUX_LINUXGENERICINTERFACE_H

#include "linuxdeviceinterface.h"

#include <corvane/contracts/genericinterface.h>

namespace Corvane {
namespace Backends {
namespace Linux {

// The udev properties and the sysfs attributes read for the device, as text values. A
// "change" uevent announces its differences as one change map.
class LinuxGenericInterface : public LinuxDeviceInterface, public Corvane::Ifaces::GenericInterface
{
    Q_OBJECT
    Q_INTERFACES(Corvane::Ifaces::GenericInterface)
public:
    explicit LinuxGenericInterface(LinuxDevice *device);
    ~LinuxGenericInterface() override;

    QVariant property(const QString &key) const override;
    QMap<QString, QVariant> allProperties() const override;
    bool propertyExists(const QString &key) const override;

protected:
    void relayState() override;

Q_SIGNALS:
    void propertyChanged(const QMap<QString, int> &changes) override;
    void conditionRaised(const QString &condition, const QString &reason) override;
};

} // namespace Linux
} // namespace Backends
} // namespace Corvane

#endif
