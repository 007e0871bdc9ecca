#include "notificationlistener.h"

#include "output.h"

#include <Corvane/Device>
#include <Corvane/DeviceNotifier>
#include <Corvane/GenericInterface>

#include <QtCore/QJsonObject>
#include <QtCore/QMetaEnum>

using Corvane::Device;
using Corvane::DeviceInterface;

NotificationListener::NotificationListener(Output &output, QObject *parent)
    : QObject(parent)
    , m_out(output)
{
}

void NotificationListener::attachAll()
{
    Corvane::DeviceNotifier *notifier = Corvane::DeviceNotifier::instance();
    connect(notifier, &Corvane::DeviceNotifier::deviceAdded, this,
            &NotificationListener::onDeviceAdded, Qt::UniqueConnection);
    connect(notifier, &Corvane::DeviceNotifier::deviceRemoved, this,
            &NotificationListener::onDeviceRemoved, Qt::UniqueConnection);
    const QList<Device> devices = Device::allDevices();
    for (const Device &device : devices)
        attach(device.udi());
}

void NotificationListener::attach(const QString &udi)
{
    Device device(udi);
    // The generic facade first: its backend then hears a device's property changes before
    // the storage access does, so a mount prints the property change, then the accessibility.
    if (QObject *generic = device.asDeviceInterface(DeviceInterface::GenericInterface)) {
        listen(generic, udi, SIGNAL(propertyChanged(QMap<QString,int>)),
               SLOT(onPropertyChanged(QMap<QString,int>)));
        listen(generic, udi, SIGNAL(conditionRaised(QString,QString)),
               SLOT(onConditionRaised(QString,QString)));
    }
    if (QObject *access = device.asDeviceInterface(DeviceInterface::StorageAccess))
        listen(access, udi, SIGNAL(accessibilityChanged(bool,QString)),
               SLOT(onAccessibilityChanged(bool,QString)));
    if (QObject *battery = device.asDeviceInterface(DeviceInterface::Battery)) {
        listen(battery, udi, SIGNAL(chargePercentChanged(int,QString)),
               SLOT(onChargePercentChanged(int,QString)));
        listen(battery, udi, SIGNAL(chargeStateChanged(int,QString)),
               SLOT(onChargeStateChanged(int,QString)));
    }
}

bool NotificationListener::listen(QObject *facade, const QString &udi, const char *signal,
                                  const char *slot)
{
    // SIGNAL() prefixes a code character; the meta-object knows the bare signature.
    if (facade->metaObject()->indexOfSignal(QMetaObject::normalizedSignature(signal + 1)) < 0)
        return false;
    if (!m_facadeUdis.contains(facade)) {
        m_facadeUdis.insert(facade, udi);
        connect(facade, &QObject::destroyed, this, &NotificationListener::onFacadeDestroyed);
    }
    return connect(facade, signal, this, slot, Qt::UniqueConnection);
}

QString NotificationListener::udiOfSender() const
{
    return m_facadeUdis.value(sender());
}

void NotificationListener::onFacadeDestroyed(QObject *facade)
{
    m_facadeUdis.remove(facade);
}

QString NotificationListener::enumKey(const char *enumName, int value) const
{
    const QObject *facade = sender();
    if (facade) {
        const QMetaObject *meta = facade->metaObject();
        const int index = meta->indexOfEnumerator(enumName);
        if (index >= 0) {
            if (const char *key = meta->enumerator(index).valueToKey(value))
                return QString::fromLatin1(key);
        }
    }
    return QString::number(value);
}

void NotificationListener::onDeviceAdded(const QString &udi)
{
    if (m_out.isJson())
        m_out.object({{QStringLiteral("event"), QStringLiteral("deviceAdded")},
                      {QStringLiteral("udi"), udi}});
    else
        m_out.line(QStringLiteral("[deviceAdded] %1").arg(udi));
    attach(udi);
}

void NotificationListener::onDeviceRemoved(const QString &udi)
{
    if (m_out.isJson())
        m_out.object({{QStringLiteral("event"), QStringLiteral("deviceRemoved")},
                      {QStringLiteral("udi"), udi}});
    else
        m_out.line(QStringLiteral("[deviceRemoved] %1").arg(udi));
}

void NotificationListener::onPropertyChanged(const QMap<QString, int> &changes)
{
    const QString udi = udiOfSender();
    QJsonObject json;
    QStringList texts;
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        const QString kind = enumKey("PropertyChange", it.value());
        json.insert(it.key(), kind);
        texts.append(QStringLiteral("%1=%2").arg(it.key(), kind));
    }
    if (m_out.isJson())
        m_out.object({{QStringLiteral("event"), QStringLiteral("propertyChanged")},
                      {QStringLiteral("udi"), udi},
                      {QStringLiteral("changes"), json}});
    else
        m_out.line(QStringLiteral("[propertyChanged] %1 %2").arg(udi, texts.join(QLatin1Char(' '))));
}

void NotificationListener::onConditionRaised(const QString &condition, const QString &reason)
{
    const QString udi = udiOfSender();
    if (m_out.isJson())
        m_out.object({{QStringLiteral("event"), QStringLiteral("conditionRaised")},
                      {QStringLiteral("udi"), udi},
                      {QStringLiteral("condition"), condition},
                      {QStringLiteral("reason"), reason}});
    else
        m_out.line(QStringLiteral("[conditionRaised] %1 %2 \"%3\"").arg(udi, condition, reason));
}

void NotificationListener::onAccessibilityChanged(bool accessible, const QString &udi)
{
    if (m_out.isJson())
        m_out.object({{QStringLiteral("event"), QStringLiteral("accessibilityChanged")},
                      {QStringLiteral("udi"), udi},
                      {QStringLiteral("accessible"), accessible}});
    else
        m_out.line(QStringLiteral("[accessibilityChanged] %1 %2")
                           .arg(udi, accessible ? QStringLiteral("accessible")
                                                : QStringLiteral("not accessible")));
}

void NotificationListener::onChargePercentChanged(int value, const QString &udi)
{
    if (m_out.isJson())
        m_out.object({{QStringLiteral("event"), QStringLiteral("chargePercentChanged")},
                      {QStringLiteral("udi"), udi},
                      {QStringLiteral("chargePercent"), value}});
    else
        m_out.line(QStringLiteral("[chargePercentChanged] %1 %2%").arg(udi).arg(value));
}

void NotificationListener::onChargeStateChanged(int newState, const QString &udi)
{
    const QString key = enumKey("ChargeState", newState);
    if (m_out.isJson())
        m_out.object({{QStringLiteral("event"), QStringLiteral("chargeStateChanged")},
                      {QStringLiteral("udi"), udi},
                      {QStringLiteral("chargeState"), key}});
    else
        m_out.line(QStringLiteral("[chargeStateChanged] %1 %2").arg(udi, key));
}
