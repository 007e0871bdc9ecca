// SPDX-License-Identifier: MIT
#include "linuxgenericinterface.h"

namespace Corvane {
namespace Backends {
namespace Linux {

// Serves the values read for a device by key, and repeats the state's change signals as its own.
// Signals are connected to signals, so one change stored in the shared state reaches every generic
// interface object made on it.
LinuxGenericInterface::LinuxGenericInterface(LinuxDevice *device)
    : LinuxDeviceInterface(device)
{
    connect(state(), &LinuxDeviceState::propertyChanged, this,
            &LinuxGenericInterface::propertyChanged);
    connect(state(), &LinuxDeviceState::conditionRaised, this,
            &LinuxGenericInterface::conditionRaised);
}

LinuxGenericInterface::~LinuxGenericInterface() = default;

// An absent key gives an invalid QVariant, while a key whose value is empty gives a valid empty
// string.
QVariant LinuxGenericInterface::property(const QString &key) const
{
    const auto found = state()->values.constFind(key);
    return found == state()->values.cend() ? QVariant() : QVariant(found.value());
}

QMap<QString, QVariant> LinuxGenericInterface::allProperties() const
{
    QMap<QString, QVariant> all;
    for (auto it = state()->values.cbegin(); it != state()->values.cend(); ++it)
        all.insert(it.key(), it.value());
    return all;
}

bool LinuxGenericInterface::propertyExists(const QString &key) const
{
    return state()->values.contains(key);
}

} // namespace Linux
} // namespace Backends
} // namespace Corvane
