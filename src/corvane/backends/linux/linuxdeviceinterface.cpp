// SPDX-License-Identifier: MIT
#include "linuxdeviceinterface.h"

#include "linuxdevice.h"

namespace Corvane {
namespace Backends {
namespace Linux {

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
    const qlonglong number = m_state->value(key).trimmed().toLongLong(&ok);
    return ok ? number : 0;
}

LinuxDiskRequests *LinuxDeviceInterface::disks() const
{
    return m_device->disks();
}

} // namespace Linux
} // namespace Backends
} // namespace Corvane
