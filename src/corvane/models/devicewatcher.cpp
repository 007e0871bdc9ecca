#include "devicewatcher_p.h"

#include <corvane/devicenotifier.h>

#include <QtCore/QMetaEnum>
#include <QtCore/QMetaMethod>

namespace Corvane {

DeviceWatcher::DeviceWatcher(QObject *parent)
    : QObject(parent)
{
    auto *notifier = DeviceNotifier::instance();
    connect(notifier, &DeviceNotifier::deviceAdded, this, [this](const QString &udi) {
        watch(Device(udi));
        Q_EMIT deviceAdded(udi);
    });
    connect(notifier, &DeviceNotifier::deviceRemoved, this, &DeviceWatcher::deviceRemoved);
    const QList<Device> devices = Device::allDevices();
    for (const Device &device : devices)
        watch(device);
}

DeviceWatcher::~DeviceWatcher() = default;

void DeviceWatcher::watch(const Device &device)
{
    static const QMetaMethod relay = [] {
        const QMetaObject &meta = DeviceWatcher::staticMetaObject;
        return meta.method(meta.indexOfSlot("onFacadeSignal()"));
    }();
    const QMetaEnum types = QMetaEnum::fromType<DeviceInterface::Type>();
    // The handle owns the facades; a copy that is not const may hand them out.
    Device handle = device;
    for (int i = 0; i < types.keyCount(); ++i) {
        const auto type = DeviceInterface::Type(types.value(i));
        if (type == DeviceInterface::Unknown || type == DeviceInterface::Last
            || !handle.isDeviceInterface(type))
            continue;
        DeviceInterface *facade = handle.asDeviceInterface(type);
        if (!facade || m_udis.contains(facade))
            continue;
        m_udis.insert(facade, handle.udi());
        connect(facade, &QObject::destroyed, this,
                [this](QObject *object) { m_udis.remove(object); });
        // Every signal a facade declares (QObject's own are left out) says that something of
        // the device may have changed.
        const QMetaObject *meta = facade->metaObject();
        for (int m = QObject::staticMetaObject.methodCount(); m < meta->methodCount(); ++m) {
            const QMetaMethod signal = meta->method(m);
            if (signal.methodType() == QMetaMethod::Signal)
                connect(facade, signal, this, relay);
        }
    }
}

void DeviceWatcher::onFacadeSignal()
{
    const QString udi = m_udis.value(sender());
    if (!udi.isEmpty())
        Q_EMIT deviceChanged(udi);
}

} // namespace Corvane
