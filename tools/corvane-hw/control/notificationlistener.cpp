// SPDX-License-Identifier: MIT
#include "notificationlistener.h"

#include "eventprinter.h"

#include <Corvane/Battery>
#include <Corvane/Device>
#include <Corvane/DeviceNotifier>
#include <Corvane/GenericInterface>

#include "interfaces/battery_p.h"

#include <QtCore/QJsonObject>
#include <QtCore/QMetaEnum>

#include <iterator>

using Corvane::Device;
using Corvane::DeviceInterface;

// Turns the library's Qt signals into JSON objects and passes them to the printer one by one.
// attachAll connects the notifier and walks the devices present; later arrivals reach attach
// through onDeviceAdded. attach connects string-based signals through listen, while
// listenToOutcomes hooks the remaining battery values with lambdas. Each slot starts from notice,
// which sets the event name and udi, and adds its own fields. Two sets of facade pointers are
// shared state: one gives the udi for signals that don't carry it, the other prevents double
// hooking, and both drop a facade when it is destroyed.
NotificationListener::NotificationListener(EventPrinter &printer, QObject *parent)
    : QObject(parent)
    , m_printer(printer)
{
}

void NotificationListener::attachAll()
{
    // The notifier is connected before the devices are listed, so one that appears in between is
    // still announced. Attaching a device twice does no harm: listen connects uniquely and
    // listenToOutcomes remembers what it hooked.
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
    // A local handle only. The connections outlast it because the facades belong to the plugged
    // device, not to this object.
    Device device(udi);
    // The generic facade first: its backend then hears a device's property changes before
    // the storage access does, so a mount prints the property change, then the accessibility.
    if (QObject *generic = device.asDeviceInterface(DeviceInterface::GenericInterface)) {
        // Neither this signal nor conditionRaised carries a udi, so their slots find it through
        // the sender, which listen has recorded.
        listen(generic, udi, SIGNAL(propertyChanged(QMap<QString,int>)),
               SLOT(onPropertyChanged(QMap<QString,int>)));
        listen(generic, udi, SIGNAL(conditionRaised(QString,QString)),
               SLOT(onConditionRaised(QString,QString)));
    }
    if (QObject *access = device.asDeviceInterface(DeviceInterface::StorageAccess)) {
        listen(access, udi, SIGNAL(accessibilityChanged(bool,QString)),
               SLOT(onAccessibilityChanged(bool,QString)));
        listen(access, udi, SIGNAL(setupRequested(QString)), SLOT(onSetupRequested(QString)));
        listen(access, udi, SIGNAL(teardownRequested(QString)),
               SLOT(onTeardownRequested(QString)));
        // String connections compare signatures as text, so the types must be spelled with their
        // namespace just as the signal declares them. On a mismatch listen returns false and the
        // event is not printed.
        listen(access, udi, SIGNAL(setupDone(Corvane::ErrorType,QVariant,QString)),
               SLOT(onSetupDone(Corvane::ErrorType,QVariant,QString)));
        listen(access, udi, SIGNAL(teardownDone(Corvane::ErrorType,QVariant,QString)),
               SLOT(onTeardownDone(Corvane::ErrorType,QVariant,QString)));
    }
    if (QObject *drive = device.asDeviceInterface(DeviceInterface::OpticalDrive)) {
        listen(drive, udi, SIGNAL(ejectRequested(QString)), SLOT(onEjectRequested(QString)));
        listen(drive, udi, SIGNAL(ejectDone(Corvane::ErrorType,QVariant,QString)),
               SLOT(onEjectDone(Corvane::ErrorType,QVariant,QString)));
        listen(drive, udi, SIGNAL(ejectPressed(QString)), SLOT(onEjectPressed(QString)));
    }
    if (QObject *drive = device.asDeviceInterface(DeviceInterface::StorageDrive)) {
        listen(drive, udi, SIGNAL(safelyRemoveRequested(QString)),
               SLOT(onSafelyRemoveRequested(QString)));
        listen(drive, udi, SIGNAL(safelyRemoveDone(Corvane::ErrorType,QVariant,QString)),
               SLOT(onSafelyRemoveDone(Corvane::ErrorType,QVariant,QString)));
    }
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
    // The event key is also how RemoteControl tells a notification from an answer, and its
    // notifications go to the printer in this same shape.
    return {{QStringLiteral("event"), QLatin1String(name)}, {QStringLiteral("udi"), udi}};
}

} // namespace

// The battery values beyond the charge, connected by member pointer: once per facade, as the
// facades of a device live as long as it is plugged.
void NotificationListener::listenToOutcomes(const QString &udi)
{
    using namespace Corvane;
    Device device(udi);
    // Qt::UniqueConnection does not work with lambdas, so this set does its job: false for a null
    // facade or one already hooked, true exactly once otherwise.
    const auto firstTime = [this](QObject *facade) {
        if (!facade || m_hooked.contains(facade))
            return false;
        m_hooked.insert(facade);
        // The address must leave the set with the object. A new facade allocated at the same
        // address would otherwise count as hooked and its values would never be printed.
        connect(facade, &QObject::destroyed, this, [this, facade] { m_hooked.remove(facade); });
        return true;
    };
    auto *battery = device.as<Battery>();
    if (firstTime(battery)) {
        forEachBatteryValueSignal([this, udi, battery](auto signal, const char *name) {
            // The lambda takes just the first signal argument, so the udi is captured by copy. Of
            // name only the pointer is kept, so its text must live as long as the connection.
            connect(battery, signal, this, [this, udi, name](auto value) {
                QJsonObject object = notice(name, udi);
                object.insert(QStringLiteral("value"), QJsonValue(value));
                m_printer.print(object);
            });
        });
    }
}

// Connects one signal if the facade has it. False means that the signal is missing or that the
// connection exists already; attach ignores the result, so facades lacking a signal are simply
// skipped.
bool NotificationListener::listen(QObject *facade, const QString &udi, const char *signal,
                                  const char *slot)
{
    // SIGNAL() prefixes a code character; the meta-object knows the bare signature.
    if (facade->metaObject()->indexOfSignal(QMetaObject::normalizedSignature(signal + 1)) < 0)
        return false;
    // The udi is stored and the destroyed signal connected once per facade, however many of its
    // signals are listened to.
    if (!m_facadeUdis.contains(facade)) {
        m_facadeUdis.insert(facade, udi);
        connect(facade, &QObject::destroyed, this, &NotificationListener::onFacadeDestroyed);
    }
    return connect(facade, signal, this, slot, Qt::UniqueConnection);
}

// Works only inside a slot called by a signal, where sender() is set; a facade that is not
// recorded gives an empty string.
QString NotificationListener::udiOfSender() const
{
    return m_facadeUdis.value(sender());
}

// By now only the QObject part of the facade is left, so the pointer serves as a key and nothing
// more. A stale entry would give its old udi to a later facade at the same address.
void NotificationListener::onFacadeDestroyed(QObject *facade)
{
    m_facadeUdis.remove(facade);
}

// Looks the enumerator up by name in the sender's meta-object, so it too must run inside a slot.
// Without a sender, enumerator or key the number is printed: an unnamed 42 becomes "42".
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
    // Printed before attaching, so that the arrival precedes whatever the new facades report.
    m_printer.print(notice("deviceAdded", udi));
    attach(udi);
}

void NotificationListener::onDeviceRemoved(const QString &udi)
{
    // Nothing is disconnected here: connections and recorded pointers go when the facades are
    // destroyed.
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

namespace {

// The key name of an error, as printed; the number for a value without one.
QString errorName(Corvane::ErrorType error)
{
    // The type is known at compile time, so unlike enumKey this needs no sender.
    const char *key = QMetaEnum::fromType<Corvane::ErrorType>().valueToKey(int(error));
    return key ? QString::fromLatin1(key) : QString::number(error);
}

} // namespace

void NotificationListener::requested(const char *event, const QString &udi)
{
    m_printer.print(notice(event, udi));
}

// Shared by the four Done slots. The error key is present on success too, so a reader can rely on
// it; the description is added only for a real error.
void NotificationListener::done(const char *event, Corvane::ErrorType error,
                                const QVariant &errorData, const QString &udi)
{
    QJsonObject object = notice(event, udi);
    object.insert(QStringLiteral("error"), errorName(error));
    if (error != Corvane::NoError)
        object.insert(QStringLiteral("errorDescription"), Corvane::errorDescription(error));
    // An invalid variant, or one with no string form, becomes an empty string, and the key is then
    // left out.
    const QString data = errorData.toString();
    if (!data.isEmpty())
        object.insert(QStringLiteral("errorData"), data);
    m_printer.print(object);
}

void NotificationListener::onSetupRequested(const QString &udi)
{
    requested("setupRequested", udi);
}

void NotificationListener::onTeardownRequested(const QString &udi)
{
    requested("teardownRequested", udi);
}

void NotificationListener::onEjectRequested(const QString &udi)
{
    requested("ejectRequested", udi);
}

void NotificationListener::onSetupDone(Corvane::ErrorType error, const QVariant &errorData,
                                       const QString &udi)
{
    done("setupDone", error, errorData, udi);
}

void NotificationListener::onTeardownDone(Corvane::ErrorType error, const QVariant &errorData,
                                          const QString &udi)
{
    done("teardownDone", error, errorData, udi);
}

void NotificationListener::onEjectDone(Corvane::ErrorType error, const QVariant &errorData,
                                       const QString &udi)
{
    done("ejectDone", error, errorData, udi);
}

void NotificationListener::onSafelyRemoveRequested(const QString &udi)
{
    requested("safelyRemoveRequested", udi);
}

void NotificationListener::onSafelyRemoveDone(Corvane::ErrorType error,
                                              const QVariant &errorData, const QString &udi)
{
    done("safelyRemoveDone", error, errorData, udi);
}

void NotificationListener::onEjectPressed(const QString &udi)
{
    m_printer.print(notice("ejectPressed", udi));
}
