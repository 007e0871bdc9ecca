// SPDX-License-Identifier: MIT
#include "notificationlistener.h"

#include "output.h"

#include <Corvane/Device>
#include <Corvane/DeviceNotifier>
#include <Corvane/GenericInterface>

#include <QtCore/QJsonObject>
#include <QtCore/QMetaEnum>

#include <iterator>

using Corvane::Device;
using Corvane::DeviceInterface;

// Prints device events as they happen, each either as a JSON object or as a bracketed text line,
// depending on the Output it is given. attachAll() connects to the notifier and then hands the
// known devices to attach(), which wires up the interfaces each one offers through listen();
// devices added later take the same path. The slots format what arrives, and those whose signal
// carries no udi look it up by sender in m_facadeUdis. Setup, teardown and eject share the
// m_pending counter, and settled() is emitted when it falls back to zero.
NotificationListener::NotificationListener(Output &output, QObject *parent)
    : QObject(parent)
    , m_out(output)
{
}

void NotificationListener::attachAll()
{
    Corvane::DeviceNotifier *notifier = Corvane::DeviceNotifier::instance();
    // Connecting before listing the devices means one that appears in between is still reported.
    // Qt::UniqueConnection keeps a second attachAll() from printing each event twice.
    connect(notifier, &Corvane::DeviceNotifier::deviceAdded, this,
            &NotificationListener::onDeviceAdded, Qt::UniqueConnection);
    connect(notifier, &Corvane::DeviceNotifier::deviceRemoved, this,
            &NotificationListener::onDeviceRemoved, Qt::UniqueConnection);
    const QList<Device> devices = Device::allDevices();
    for (const Device &device : devices)
        attach(device.udi());
}

// Asks the device for each interface in turn; a null facade means nothing is connected for it. The
// facades come back as plain QObject pointers, so the connections use the string-based SIGNAL/SLOT
// form.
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
    if (QObject *access = device.asDeviceInterface(DeviceInterface::StorageAccess)) {
        listen(access, udi, SIGNAL(accessibilityChanged(bool,QString)),
               SLOT(onAccessibilityChanged(bool,QString)));
        listen(access, udi, SIGNAL(setupRequested(QString)), SLOT(onSetupRequested(QString)));
        listen(access, udi, SIGNAL(teardownRequested(QString)),
               SLOT(onTeardownRequested(QString)));
        // String-based connections compare signatures as text, so the argument types, including
        // the Corvane:: qualifier, have to be spelled as the signal declares them.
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
    if (QObject *battery = device.asDeviceInterface(DeviceInterface::Battery)) {
        listen(battery, udi, SIGNAL(chargePercentChanged(int,QString)),
               SLOT(onChargePercentChanged(int,QString)));
        listen(battery, udi, SIGNAL(chargeStateChanged(int,QString)),
               SLOT(onChargeStateChanged(int,QString)));
    }
}

// Connects one facade signal to a slot of this object and records which udi the facade belongs to.
// Returns false if the facade has no such signal, checked beforehand so that Qt does not warn
// about it, and also if connect() refuses, as it does for a duplicate. attach() ignores the
// result, so a missing signal just goes unheard.
bool NotificationListener::listen(QObject *facade, const QString &udi, const char *signal,
                                  const char *slot)
{
    // SIGNAL() prefixes a code character; the meta-object knows the bare signature.
    if (facade->metaObject()->indexOfSignal(QMetaObject::normalizedSignature(signal + 1)) < 0)
        return false;
    // One facade passes through here once per signal, but needs only one map entry and one
    // destroyed connection. The entry is written before the signal is connected, so a slot can
    // already find the udi when it first runs.
    if (!m_facadeUdis.contains(facade)) {
        m_facadeUdis.insert(facade, udi);
        connect(facade, &QObject::destroyed, this, &NotificationListener::onFacadeDestroyed);
    }
    return connect(facade, signal, this, slot, Qt::UniqueConnection);
}

// Works only while a slot is running in response to a facade's signal, since sender() is null
// otherwise. An unknown sender yields an empty string.
QString NotificationListener::udiOfSender() const
{
    return m_facadeUdis.value(sender());
}

void NotificationListener::onFacadeDestroyed(QObject *facade)
{
    // The facade is already being destroyed, so its pointer serves only as a key here. Dropping
    // the entry also keeps a later object at the same address from inheriting the old udi.
    m_facadeUdis.remove(facade);
}

// Finds the enum by name in the sender's meta-object, so no facade header is needed, but it must
// be called from within a slot. Without a sender, a registered enum of that name or a matching
// key, the number itself is returned: an unnamed 9 becomes "9".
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
    // Attaching comes after printing, so the deviceAdded output precedes anything the new
    // connections report.
    attach(udi);
}

// Only reports the removal; the map entries go when the facades themselves are destroyed.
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
    // QMap iterates in key order, so the pairs in the text line come out sorted by property name.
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
    // The last percent sign in the text pattern is literal, so a value of 80 prints as "80%"; JSON
    // gets the bare number.
    if (m_out.isJson())
        m_out.object({{QStringLiteral("event"), QStringLiteral("chargePercentChanged")},
                      {QStringLiteral("udi"), udi},
                      {QStringLiteral("chargePercent"), value}});
    else
        m_out.line(QStringLiteral("[chargePercentChanged] %1 %2%").arg(udi).arg(value));
}

void NotificationListener::onChargeStateChanged(int newState, const QString &udi)
{
    // Both output forms carry the state's name, resolved through the battery facade that sent the
    // signal.
    const QString key = enumKey("ChargeState", newState);
    if (m_out.isJson())
        m_out.object({{QStringLiteral("event"), QStringLiteral("chargeStateChanged")},
                      {QStringLiteral("udi"), udi},
                      {QStringLiteral("chargeState"), key}});
    else
        m_out.line(QStringLiteral("[chargeStateChanged] %1 %2").arg(udi, key));
}

namespace {

// The names of Corvane::ErrorType, as printed.
QString errorName(Corvane::ErrorType error)
{
    // Indexed by the numeric error value, so the order must follow the enum: 2 gives "DeviceBusy",
    // while 7, one past the end, is printed as "7".
    static const char *const names[] = {"NoError",           "PermissionDenied", "DeviceBusy",
                                        "OperationFailed",   "OperationCanceled",
                                        "InvalidOption",     "DriverMissing"};
    return error < std::size(names) ? QString::fromLatin1(names[error])
                                    : QString::number(error);
}

} // namespace

// Counts an operation as outstanding, then prints it. The counter covers all devices and all three
// kinds of operation together, and done() is its counterpart.
void NotificationListener::requested(const char *event, const QString &udi)
{
    ++m_pending;
    if (m_out.isJson())
        m_out.object({{QStringLiteral("event"), QLatin1String(event)},
                      {QStringLiteral("udi"), udi}});
    else
        m_out.line(QStringLiteral("[%1] %2").arg(QLatin1String(event), udi));
}

void NotificationListener::done(const char *event, Corvane::ErrorType error,
                                const QVariant &errorData, const QString &udi)
{
    // A variant that cannot be converted to a string gives an empty one, and the error data is
    // then left out of both output forms.
    const QString data = errorData.toString();
    if (m_out.isJson()) {
        QJsonObject object{{QStringLiteral("event"), QLatin1String(event)},
                           {QStringLiteral("udi"), udi},
                           {QStringLiteral("error"), errorName(error)}};
        if (!data.isEmpty())
            object.insert(QStringLiteral("errorData"), data);
        m_out.object(object);
    } else {
        m_out.line(data.isEmpty()
                           ? QStringLiteral("[%1] %2 %3").arg(QLatin1String(event), udi,
                                                               errorName(error))
                           : QStringLiteral("[%1] %2 %3 \"%4\"")
                                     .arg(QLatin1String(event), udi, errorName(error), data));
    }
    // Failed operations count as finished too. With two requests outstanding, the first completion
    // lowers the count to 1 and the second to 0, which emits settled(). The check for a positive
    // count keeps a completion whose request was never heard from driving it negative or emitting
    // the signal. Emitting last means the result is already handed to the output when receivers
    // run.
    if (m_pending > 0 && --m_pending == 0)
        Q_EMIT settled();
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

// Does not go through requested(), so a button press leaves the pending count alone and settled()
// does not wait on it.
void NotificationListener::onEjectPressed(const QString &udi)
{
    if (m_out.isJson())
        m_out.object({{QStringLiteral("event"), QStringLiteral("ejectPressed")},
                      {QStringLiteral("udi"), udi}});
    else
        m_out.line(QStringLiteral("[ejectPressed] %1").arg(udi));
}
