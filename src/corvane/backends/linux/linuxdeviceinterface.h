// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_LINUX_LINUXDEVICEINTERFACE_H
#define CORVANE_BACKENDS_LINUX_LINUXDEVICEINTERFACE_H

#include "linuxdevicestate.h"

#include <corvane/contracts/deviceinterface.h>

#include <QtCore/QObject>

namespace Corvane {
namespace Backends {
namespace Linux {

class LinuxDevice;
class LinuxDiskRequests;

// Base of every interface object: a child of its device, reading the device's state. The
// state's signals that a class relays are connected when something first connects to one of
// the object's own signals (the facade's relays, at their first use): most interface objects
// are only read, and a connection costs more memory than the object.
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

protected:
    // Connects the state's signals that the class relays; called once.
    virtual void relayState() {}
    void connectNotify(const QMetaMethod &signal) override;

private:
    LinuxDevice *m_device;
    const LinuxDeviceState *m_state;
    bool m_relaying = false;
};

} // namespace Linux
} // namespace Backends
} // namespace Corvane

#endif
