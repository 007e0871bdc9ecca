// SPDX-License-Identifier: MIT
#include "linuxgenericinterface.h"

namespace Corvane {
namespace Backends {
namespace Linux {

LinuxGenericInterface::LinuxGenericInterface(LinuxDevice *device)
    : LinuxDeviceInterface(device)
{
    connect(state(), &LinuxDeviceState::propertyChanged, this,
            &LinuxGenericInterface::propertyChanged);
    connect(state(), &LinuxDeviceState::conditionRaised, this,
            &LinuxGenericInterface::conditionRaised);
}

LinuxGenericInterface::~LinuxGenericInterface() = default;

QVariant LinuxGenericInterface::property(const QString &key) const
{
    const auto found = record().properties.constFind(key);
    return found == record().properties.cend() ? QVariant() : QVariant(found.value());
}

QMap<QString, QVariant> LinuxGenericInterface::allProperties() const
{
    QMap<QString, QVariant> all;
    for (auto it = record().properties.cbegin(); it != record().properties.cend(); ++it)
        all.insert(it.key(), it.value());
    return all;
}

bool LinuxGenericInterface::propertyExists(const QString &key) const
{
    return record().properties.contains(key);
}

} // namespace Linux
} // namespace Backends
} // namespace Corvane
