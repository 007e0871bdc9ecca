// SPDX-License-Identifier: MIT
#include "devicewatcher_p.h"

#include "devicerelay_p.h"

#include <corvane/devicenotifier.h>

#include <QtCore/QMetaEnum>

#include <utility>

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
    // The notifier's ready() may come after its isReady() turned true (it always comes from
    // the event loop): only the change is passed on.
    m_ready = notifier->isReady();
    connect(notifier, &DeviceNotifier::ready, this, [this] {
        if (std::exchange(m_ready, true))
            return;
        Q_EMIT readyChanged();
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
