// SPDX-License-Identifier: MIT
#include "fakegenericinterface.h"

#include "fakedevice.h"

namespace Corvane {
namespace Backends {
namespace Fake {

// Shows a device's properties through the generic interface: reads go to the device's generic
// methods, where raw properties take the place of keys of the same name, and its signals are
// passed on.
FakeGenericInterface::FakeGenericInterface(FakeDevice *device)
    : FakeDeviceInterface(device)
{
    // Signal to signal: the arguments pass through unchanged, and Qt drops the connection when
    // either object is destroyed.
    connect(device, &FakeDevice::propertyChanged, this, &FakeGenericInterface::propertyChanged);
    connect(device, &FakeDevice::conditionRaised, this, &FakeGenericInterface::conditionRaised);
}

QVariant FakeGenericInterface::property(const QString &key) const
{
    return hostDevice()->genericProperty(key);
}

QMap<QString, QVariant> FakeGenericInterface::allProperties() const
{
    return hostDevice()->genericProperties();
}

bool FakeGenericInterface::propertyExists(const QString &key) const
{
    return hostDevice()->genericPropertyExists(key);
}

} // namespace Fake
} // namespace Backends
} // namespace Corvane
