#include "notificationlistener.h"

#include "eventprinter.h"

#include <corvane/device.h>
#include <corvane/devicenotifier.h>
#include <corvane/fakemachine.h>
#include <corvane/genericinterface.h>
#include <corvane/interfaces/battery.h>
#include <corvane/interfaces/opticaldrive.h>
#include <corvane/interfaces/storageaccess.h>

#include <QtCore/QJsonObject>
#include <QtCore/QMetaEnum>

using Corvane::Device;
using Corvane::DeviceInterface;

NotificationListener::NotificationListener(EventPrinter &printer, QObject *parent)
    : QObject(parent)
    , m_printer(printer)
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
    listenToOutcomes(udi);
}

namespace {

QJsonObject notice(const char *name, const QString &udi)
{
    return {{QStringLiteral("event"), QLatin1String(name)}, {QStringLiteral("udi"), udi}};
}

QJsonObject outcome(const char *name, const QString &udi, Corvane::ErrorType error,
                    const QVariant &data)
{
    static const char *const names[] = {"NoError",           "PermissionDenied", "DeviceBusy",
                                        "OperationFailed",   "OperationCanceled",
                                        "InvalidOption",     "DriverMissing"};
    QJsonObject object = notice(name, udi);
    object.insert(QStringLiteral("error"), uint(error) < std::size(names)
                          ? QString::fromLatin1(names[error])
                          : QString::number(uint(error)));
    object.insert(QStringLiteral("errorData"),
                  data.isValid() ? QJsonValue::fromVariant(data) : QJsonValue());
    return object;
}

} // namespace

// The request and outcome signals of storage accesses and optical drives, and the battery
// values beyond the charge, connected by member pointer: once per facade, as the facades of
// a device live as long as it is plugged.
void NotificationListener::listenToOutcomes(const QString &udi)
{
    using namespace Corvane;
    Device device(udi);
    const auto firstTime = [this](QObject *facade) {
        if (!facade || m_hooked.contains(facade))
            return false;
        m_hooked.insert(facade);
        connect(facade, &QObject::destroyed, this, [this, facade] { m_hooked.remove(facade); });
        return true;
    };
    auto *access = device.as<StorageAccess>();
    if (firstTime(access)) {
        connect(access, &StorageAccess::setupRequested, this,
                [this, udi] { m_printer.print(notice("setupRequested", udi)); });
        connect(access, &StorageAccess::teardownRequested, this,
                [this, udi] { m_printer.print(notice("teardownRequested", udi)); });
        connect(access, &StorageAccess::setupDone, this,
                [this, udi](ErrorType error, const QVariant &data) {
                    m_printer.print(outcome("setupDone", udi, error, data));
                });
        connect(access, &StorageAccess::teardownDone, this,
                [this, udi](ErrorType error, const QVariant &data) {
                    m_printer.print(outcome("teardownDone", udi, error, data));
                });
    }
    auto *drive = device.as<OpticalDrive>();
    if (firstTime(drive)) {
        connect(drive, &OpticalDrive::ejectPressed, this,
                [this, udi] { m_printer.print(notice("ejectPressed", udi)); });
        connect(drive, &OpticalDrive::ejectRequested, this,
                [this, udi] { m_printer.print(notice("ejectRequested", udi)); });
        connect(drive, &OpticalDrive::ejectDone, this,
                [this, udi](ErrorType error, const QVariant &data) {
                    m_printer.print(outcome("ejectDone", udi, error, data));
                });
    }
    auto *battery = device.as<Battery>();
    if (firstTime(battery)) {
        const auto relay = [this, udi, battery](auto signal, const char *name) {
            connect(battery, signal, this, [this, udi, name](auto value) {
                QJsonObject object = notice(name, udi);
                object.insert(QStringLiteral("value"), QJsonValue(value));
                m_printer.print(object);
            });
        };
        relay(&Battery::presentStateChanged, "presentStateChanged");
        relay(&Battery::capacityChanged, "capacityChanged");
        relay(&Battery::powerSupplyStateChanged, "powerSupplyStateChanged");
        relay(&Battery::timeToEmptyChanged, "timeToEmptyChanged");
        relay(&Battery::timeToFullChanged, "timeToFullChanged");
        relay(&Battery::energyChanged, "energyChanged");
        relay(&Battery::energyFullChanged, "energyFullChanged");
        relay(&Battery::energyFullDesignChanged, "energyFullDesignChanged");
        relay(&Battery::energyRateChanged, "energyRateChanged");
        relay(&Battery::voltageChanged, "voltageChanged");
        relay(&Battery::temperatureChanged, "temperatureChanged");
        relay(&Battery::remainingTimeChanged, "remainingTimeChanged");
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
    m_printer.print(notice("deviceAdded", udi));
    attach(udi);
}

void NotificationListener::onDeviceRemoved(const QString &udi)
{
    m_printer.print(notice("deviceRemoved", udi));
}

void NotificationListener::onPropertyChanged(const QMap<QString, int> &changes)
{
    const QString udi = udiOfSender();
    QJsonObject json;
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        json.insert(it.key(), enumKey("PropertyChange", it.value()));
    QJsonObject object = notice("propertyChanged", udi);
    object.insert(QStringLiteral("changes"), json);
    m_printer.print(object);
}

void NotificationListener::onConditionRaised(const QString &condition, const QString &reason)
{
    QJsonObject object = notice("conditionRaised", udiOfSender());
    object.insert(QStringLiteral("condition"), condition);
    object.insert(QStringLiteral("reason"), reason);
    m_printer.print(object);
}

void NotificationListener::onAccessibilityChanged(bool accessible, const QString &udi)
{
    QJsonObject object = notice("accessibilityChanged", udi);
    object.insert(QStringLiteral("accessible"), accessible);
    m_printer.print(object);
}

void NotificationListener::onChargePercentChanged(int value, const QString &udi)
{
    QJsonObject object = notice("chargePercentChanged", udi);
    object.insert(QStringLiteral("chargePercent"), value);
    m_printer.print(object);
}

void NotificationListener::onChargeStateChanged(int newState, const QString &udi)
{
    QJsonObject object = notice("chargeStateChanged", udi);
    object.insert(QStringLiteral("chargeState"), enumKey("ChargeState", newState));
    m_printer.print(object);
}
