// SPDX-License-Identifier: MIT
#include "linuxgenericinterface.h"

namespace Corvane {
namespace Backends {
namespace Linux {

// Answers each property lookup from the device's current record, keeping no copy here, and passes
// the state's change and condition signals on as its own once relayState() has run.
LinuxGenericInterface::LinuxGenericInterface(LinuxDevice *device)
    : LinuxDeviceInterface(device)
{
}

LinuxGenericInterface::~LinuxGenericInterface() = default;

// Each call adds its connections anew, so a second call would make every signal arrive twice.
void LinuxGenericInterface::relayState()
{
    connect(state(), &LinuxDeviceState::propertyChanged, this,
            &LinuxGenericInterface::propertyChanged);
    connect(state(), &LinuxDeviceState::conditionRaised, this,
            &LinuxGenericInterface::conditionRaised);
}

QVariant LinuxGenericInterface::property(const QString &key) const
{
    const QByteArray utf8 = key.toUtf8();
    // The view owns no bytes, so utf8 must stay alive as long as name is used.
    const QByteArrayView name(utf8);
    // An absent key gives an invalid QVariant, a present one with empty text a valid QVariant.
    return record().properties.contains(name) ? QVariant(record().properties.value(name))
                                              : QVariant();
}

QMap<QString, QVariant> LinuxGenericInterface::allProperties() const
{
    QMap<QString, QVariant> all;
    // The end hint makes insertion cheap when keys come in ascending order; another order still
    // gives a correct map.
    for (auto it = record().properties.cbegin(); it != record().properties.cend(); ++it)
        all.insert(all.cend(), it.key(), it.value());
    return all;
}

bool LinuxGenericInterface::propertyExists(const QString &key) const
{
    return record().properties.contains(key);
}

} // namespace Linux
} // namespace Backends
} // namespace Corvane
