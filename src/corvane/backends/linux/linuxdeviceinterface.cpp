// SPDX-License-Identifier: MIT
#include "linuxdeviceinterface.h"

#include "linuxdevice.h"

#include <QtCore/QMetaMethod>

namespace Corvane {
namespace Backends {
namespace Linux {

// Gives interface objects access to the state their device holds, and delays connecting to that
// state's signals until something listens.
LinuxDeviceInterface::LinuxDeviceInterface(LinuxDevice *device)
    : QObject(device)
    , m_device(device)
    , m_state(device->state())
{
}

LinuxDeviceInterface::~LinuxDeviceInterface() = default;

qlonglong LinuxDeviceInterface::readNumber(const char *key) const
{
    bool ok = false;
    // Parsed in base 10: "001" gives 1, while "0x1f" fails and gives 0.
    const qlonglong number = m_state->value(key).trimmed().toLongLong(&ok);
    return ok ? number : 0;
}

void LinuxDeviceInterface::connectNotify(const QMetaMethod &signal)
{
    // QObject's own signals (destroyed) relay nothing of the state.
    if (m_relaying || signal.enclosingMetaObject() == &QObject::staticMetaObject)
        return;
    // Set before relayState() so that a connectNotify() arriving meanwhile returns early and the
    // relays are not connected twice.
    m_relaying = true;
    relayState();
}

LinuxDiskRequests *LinuxDeviceInterface::disks() const
{
    return m_device->disks();
}

} // namespace Linux
} // namespace Backends
} // namespace Corvane
