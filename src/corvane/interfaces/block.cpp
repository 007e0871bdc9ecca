// SPDX-License-Identifier: MIT
#include "block.h"
#include "deviceinterface_p.h"

#include <corvane/contracts/block.h>

namespace Corvane {

// Forwards the device numbers and node to the backend's Ifaces::Block, with a fallback for a lost
// backend.
Block::Block(QObject *backendObject)
    : DeviceInterface(*new DeviceInterfacePrivate, backendObject)
{
}

int Block::deviceMajor() const
{
    Q_D(const DeviceInterface);
    return d->forward<Ifaces::Block>(0, &Ifaces::Block::deviceMajor);
}

int Block::deviceMinor() const
{
    Q_D(const DeviceInterface);
    // 0 is a valid minor number too, as in 8:0 for /dev/sda, so it does not prove the backend
    // gone.
    return d->forward<Ifaces::Block>(0, &Ifaces::Block::deviceMinor);
}

QString Block::device() const
{
    Q_D(const DeviceInterface);
    return d->forward<Ifaces::Block>(QString(), &Ifaces::Block::device);
}

} // namespace Corvane
