// SPDX-License-Identifier: MIT
#include "device.h"

namespace Corvane {
namespace Ifaces {

// Fallback answers for a backend device: no parent, and a display name taken from the subclass's
// own description().
Device::Device(QObject *parent)
    : QObject(parent)
{
}

Device::~Device() = default;

QString Device::parentUdi() const
{
    return QString();
}

QString Device::displayName() const
{
    return description();
}

} // namespace Ifaces
} // namespace Corvane
