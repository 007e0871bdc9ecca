// SPDX-License-Identifier: MIT
#include "devicewatcher_p.h"

#include "devicerelay_p.h"

#include <corvane/devicenotifier.h>

#include <QtCore/QMetaEnum>

namespace Corvane {

DeviceWatcher::DeviceWatcher(QObject *parent)
    : QObject(parent)
{
    auto *notifier = DeviceNotifier::instance();
    connect(notifier, &DeviceNotifier::deviceAdded, this, [this](const QString &udi) {
        watch(Device(udi));
        Q_EMIT deviceAdded(udi);
    });
    connect(notifier, &DeviceNotifier::deviceRemoved, this, [this](const QString &udi) {
        forget(udi);
        Q_EMIT deviceRemoved(udi);
    });
    const QList<Device> devices = Device::allDevices();
    for (const Device &device : devices)
        watch(device);
}

DeviceWatcher::~DeviceWatcher() = default;

void DeviceWatcher::watch(const Device &device)
{
    DeviceRelay *&relay = m_relays[device.udi()];
    if (!relay) {
        relay = new DeviceRelay(device.udi(), this);
        connect(relay, &DeviceRelay::changed, this, &DeviceWatcher::deviceChanged);
    }
    const QMetaEnum types = QMetaEnum::fromType<DeviceInterface::Type>();
    // The handle owns the facades; a copy that is not const may hand them out.
    Device handle = device;
    for (int i = 0; i < types.keyCount(); ++i) {
        const auto type = DeviceInterface::Type(types.value(i));
        if (type != DeviceInterface::Unknown && type != DeviceInterface::Last
            && handle.isDeviceInterface(type))
            relay->follow(handle.asDeviceInterface(type));
    }
}

// The device's facades are gone with it; so is its relay.
void DeviceWatcher::forget(const QString &udi)
{
    delete m_relays.take(udi);
}

} // namespace Corvane
