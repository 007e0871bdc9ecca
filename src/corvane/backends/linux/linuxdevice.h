// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_LINUX_LINUXDEVICE_H
#define CORVANE_BACKENDS_LINUX_LINUXDEVICE_H

#include "linuxdevicestate.h"

#include <corvane/contracts/device.h>

#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QSharedPointer>

namespace Corvane {
namespace Backends {
namespace Linux {

class LinuxDiskRequests;
class LinuxManager;

// A device of this machine, over the state its manager keeps for the UDI. Its interface
// objects mount, unmount and eject through the manager's requests to the disk service, which
// the manager makes when they are first asked for.
class LinuxDevice : public Corvane::Ifaces::Device
{
    Q_OBJECT
public:
    LinuxDevice(const QSharedPointer<LinuxDeviceState> &state, LinuxManager *manager);
    ~LinuxDevice() override;

    // The interface types a Linux class serves: the rows of the class table.
    static QSet<Corvane::DeviceInterface::Type> servedTypes();

    QString udi() const override;
    QString parentUdi() const override;
    QString vendor() const override;
    QString product() const override;
    QString icon() const override;
    QStringList emblems() const override;
    QString description() const override;
    bool hasInterface(const Corvane::DeviceInterface::Type &type) const override;
    QObject *makeInterface(const Corvane::DeviceInterface::Type &type) override;

    const LinuxDeviceState *state() const { return m_state.data(); }
    // Null once the manager is gone.
    LinuxDiskRequests *disks() const;

private:
    QSharedPointer<LinuxDeviceState> m_state;
    QPointer<LinuxManager> m_manager;
};

} // namespace Linux
} // namespace Backends
} // namespace Corvane

#endif
