// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_LINUX_LINUXDEVICEINTERFACE_H
#define CORVANE_BACKENDS_LINUX_LINUXDEVICEINTERFACE_H

#include "linuxdevicestate.h"

#include <corvane/ifaces/deviceinterface.h>

#include <QtCore/QObject>

namespace Corvane {
namespace Backends {
namespace Linux {

class LinuxDevice;
class LinuxDiskRequests;

// Base of every interface object: a child of its device, reading the device's state.
class LinuxDeviceInterface : public QObject, public virtual Corvane::Ifaces::DeviceInterface
{
    Q_OBJECT
    Q_INTERFACES(Corvane::Ifaces::DeviceInterface)
public:
    explicit LinuxDeviceInterface(LinuxDevice *device);
    ~LinuxDeviceInterface() override;

    LinuxDevice *hostDevice() const { return m_device; }
    // The device's state, whose signals the interface relays, and what it knows.
    const LinuxDeviceState *state() const { return m_state; }
    const LinuxDeviceRecord &record() const { return m_state->record(); }
    // The requests to the disk service, for mounting and ejecting; null once the manager is
    // gone.
    LinuxDiskRequests *disks() const;

    // The number a sysfs attribute or udev property holds; 0 when absent, not a number or
    // outside the type's range.
    qlonglong readNumber(const char *key) const;

private:
    LinuxDevice *m_device;
    const LinuxDeviceState *m_state;
};

} // namespace Linux
} // namespace Backends
} // namespace Corvane

#endif
