// SPDX-License-Identifier: MIT
#include "upowerclient.h"

#include <QtCore/QTimer>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusError>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusMetaType>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusServiceWatcher>
#include <QtDBus/QDBusVariant>

#include <functional>

namespace Corvane {
namespace Backends {
namespace Linux {

namespace {

const QString PowerService = QStringLiteral("org.freedesktop.UPower");
const QString PowerRootPath = QStringLiteral("/org/freedesktop/UPower");
const QString ManagerInterface = QStringLiteral("org.freedesktop.UPower");
const QString DeviceInterface = QStringLiteral("org.freedesktop.UPower.Device");
const QString PowerPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
// Reading a device is quick; a service that does not answer within this long is treated as
// absent rather than left pending.
constexpr int CallTimeout = 10000;
// A listing that failed without the service leaving the bus is asked for again this often.
constexpr int MaxRetries = 5;
constexpr int FirstRetryDelay = 500;

// The answer to one call to the service or the bus. QDBusConnection::callWithCallback posts the
// reply (or the error) to this object as one event, queued in the order the bus delivered it
// among the service's signals, so a signal sent after the answer is handled after it. (A
// QDBusPendingCallWatcher made after its reply came in takes two event hops, and a signal sent
// after the reply could overtake it.) Errors are handed on as error messages.
class PowerServiceCall : public QObject
{
    Q_OBJECT
public:
    using Done = std::function<void(const QDBusMessage &)>;

    // Calls done once from the event loop with the answer, unless parent is gone by then.
    static void send(QDBusConnection bus, const QDBusMessage &message, QObject *parent, Done done)
    {
        auto *call = new PowerServiceCall(std::move(done), parent);
        if (!bus.callWithCallback(message, call, SLOT(replied(QDBusMessage)),
                                  SLOT(failed(QDBusError)), CallTimeout)) {
            const QDBusMessage error = QDBusMessage::createError(bus.lastError());
            QMetaObject::invokeMethod(call, [call, error] { call->finish(error); },
                                      Qt::QueuedConnection);
        }
    }

private Q_SLOTS:
    void replied(const QDBusMessage &reply) { finish(reply); }
    void failed(const QDBusError &error) { finish(QDBusMessage::createError(error)); }

private:
    PowerServiceCall(Done done, QObject *parent) : QObject(parent), m_done(std::move(done)) { }

    void finish(const QDBusMessage &answer)
    {
        deleteLater();
        if (const Done done = std::exchange(m_done, {}))
            done(answer);
    }

    Done m_done;
};

bool readMap(const QVariant &value, QVariantMap *out)
{
    if (value.userType() == QMetaType::QVariantMap) {
        *out = value.toMap();
    } else if (value.userType() == qMetaTypeId<QDBusArgument>()) {
        const QDBusArgument argument = value.value<QDBusArgument>();
        if (argument.currentSignature() != QLatin1String("a{sv}"))
            return false;
        argument >> *out;
    } else {
        return false;
    }
    // A value sent as a variant inside the variant is read as the value itself.
    for (auto it = out->begin(); it != out->end(); ++it) {
        while (it->userType() == qMetaTypeId<QDBusVariant>())
            *it = it->value<QDBusVariant>().variant();
    }
    return true;
}

} // namespace

UPowerClient::UPowerClient(const QDBusConnection &bus, QObject *parent)
    : QObject(parent), m_bus(bus)
{
    auto *watcher = new QDBusServiceWatcher(PowerService, m_bus,
                                            QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            &UPowerClient::onOwnerChanged);
    // Matched by path and interface rather than by the service's name, which would make QtDBus
    // ask for the name's owner with a blocking call; each slot takes a signal only from the
    // owner the client knows, so no other peer can feed it batteries.
    m_bus.connect(QString(), PowerRootPath, ManagerInterface, QStringLiteral("DeviceAdded"), this,
                  SLOT(onDeviceAdded(QDBusMessage)));
    m_bus.connect(QString(), PowerRootPath, ManagerInterface, QStringLiteral("DeviceRemoved"), this,
                  SLOT(onDeviceRemoved(QDBusMessage)));
    m_bus.connect(QString(), QString(), PowerPropertiesInterface,
                  QStringLiteral("PropertiesChanged"), { DeviceInterface }, QString(), this,
                  SLOT(onPropertiesChanged(QDBusMessage)));
}

UPowerClient::~UPowerClient() = default;

Corvane::Battery::BatteryType UPowerClient::batteryType(uint kind)
{
    switch (kind) {
    case 2: return Corvane::Battery::PrimaryBattery;
    case 3: return Corvane::Battery::UpsBattery;
    case 4: return Corvane::Battery::MonitorBattery;
    case 5: return Corvane::Battery::MouseBattery;
    case 6: return Corvane::Battery::KeyboardBattery;
    case 7: return Corvane::Battery::PdaBattery;
    case 8: return Corvane::Battery::PhoneBattery;
    case 10: return Corvane::Battery::TabletBattery;
    case 12: return Corvane::Battery::GamingInputBattery;
    case 14: return Corvane::Battery::TouchpadBattery;
    case 17: return Corvane::Battery::HeadsetBattery;
    case 19: return Corvane::Battery::HeadphoneBattery;
    default: return Corvane::Battery::UnknownBattery;
    }
}

bool UPowerClient::isBatteryKind(uint kind)
{
    // 0 unknown and 1 line power carry no battery; every other kind is a device with one.
    return kind >= 2;
}

Corvane::Battery::ChargeState UPowerClient::chargeState(uint state)
{
    switch (state) {
    case 1: return Corvane::Battery::Charging;
    case 2:
    case 6: return Corvane::Battery::Discharging; // discharging, pending discharge
    case 4: return Corvane::Battery::FullyCharged;
    default: return Corvane::Battery::NoCharge; // unknown, empty, pending charge
    }
}

Corvane::Battery::Technology UPowerClient::technology(uint technology)
{
    // The service numbers the chemistries as the library does.
    return technology <= 6 ? static_cast<Corvane::Battery::Technology>(technology)
                           : Corvane::Battery::UnknownTechnology;
}

void UPowerClient::start()
{
    // Without a bus there is no service to wait for (QtDBus would never finish the call).
    if (m_started || !m_bus.isConnected())
        return;
    m_started = true;
    m_enumerating = true;
    if (!m_owner.isEmpty()) {
        enumerate();
        return;
    }
    // A service that owns its name already gives the name watcher no change to report: its
    // owner is asked for first, so that the signals it sends once it has listed its devices
    // are known to be its own.
    QDBusMessage message = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
    message.setArguments({ PowerService });
    const quint64 generation = m_generation;
    PowerServiceCall::send(m_bus, message, this, [this, generation](const QDBusMessage &reply) {
        if (generation == m_generation)
            ownerFound(reply);
    });
}

void UPowerClient::ownerFound(const QDBusMessage &reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != QLatin1String("s")) {
        // No owner (the watcher reports the service when it comes), or a bus that failed to
        // answer: handled as a listing that failed.
        enumerated(reply);
        return;
    }
    m_owner = reply.arguments().value(0).toString();
    enumerate();
}

void UPowerClient::enumerate()
{
    QDBusMessage message = QDBusMessage::createMethodCall(
            PowerService, PowerRootPath, ManagerInterface, QStringLiteral("EnumerateDevices"));
    // Only a running service is used; asking must not start one.
    message.setAutoStartService(false);
    const quint64 generation = m_generation;
    PowerServiceCall::send(m_bus, message, this, [this, generation](const QDBusMessage &reply) {
        if (generation != m_generation)
            return;
        m_enumerating = false;
        enumerated(reply);
    });
}

void UPowerClient::enumerated(const QDBusMessage &reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != QLatin1String("ao")) {
        // No service (or not one that answers as expected): tried again when a service
        // takes the name.
        m_started = false;
        m_enumerating = false;
        m_reading.clear();
        // A service that holds its name but did not answer in time (one still starting on a
        // busy machine) sends no further owner change to wait for: it is asked again a few
        // times, each after twice the wait.
        const QString error = reply.errorName();
        if (reply.type() == QDBusMessage::ErrorMessage && m_retries < MaxRetries
            && error != QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
            && error != QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")) {
            const quint64 generation = m_generation;
            QTimer::singleShot(FirstRetryDelay << m_retries++, this, [this, generation] {
                if (generation == m_generation)
                    start();
            });
        }
        return;
    }
    m_retries = 0;
    m_owner = reply.service();
    const QDBusArgument argument = reply.arguments().value(0).value<QDBusArgument>();
    QList<QDBusObjectPath> paths;
    argument >> paths;
    for (const QDBusObjectPath &path : std::as_const(paths))
        readDevice(path.path());
    finishFirstReading();
}

void UPowerClient::readDevice(const QString &path)
{
    if (m_reading.contains(path) || m_devices.contains(path))
        return;
    const quint64 id = ++m_lastReading;
    m_reading.insert(path, Reading{ id, {}, {} });
    QDBusMessage message = QDBusMessage::createMethodCall(
            PowerService, path, PowerPropertiesInterface, QStringLiteral("GetAll"));
    message.setArguments({ DeviceInterface });
    message.setAutoStartService(false);
    const quint64 generation = m_generation;
    PowerServiceCall::send(m_bus, message, this,
                           [this, path, id, generation](const QDBusMessage &reply) {
                               if (generation == m_generation)
                                   deviceRead(path, id, reply);
                           });
}

void UPowerClient::deviceRead(const QString &path, quint64 id, const QDBusMessage &reply)
{
    // A device removed while it was read (and perhaps added again, with a reading of its own)
    // is not made from this answer.
    const auto reading = m_reading.constFind(path);
    if (reading == m_reading.cend() || reading->id != id)
        return;
    const Reading changes = *reading;
    m_reading.erase(reading);
    QVariantMap properties;
    const bool ok = reply.type() == QDBusMessage::ReplyMessage
            && reply.signature() == QLatin1String("a{sv}")
            && readMap(reply.arguments().value(0), &properties);
    if (ok) {
        // The changes signalled before the answer came are the newer values.
        for (auto change = changes.changed.cbegin(); change != changes.changed.cend(); ++change)
            properties.insert(change.key(), change.value());
        for (const QString &name : changes.invalidated)
            properties.remove(name);
        m_order.append(path);
        m_devices.insert(path, properties);
        if (m_active)
            Q_EMIT deviceAdded(path);
    }
    finishFirstReading();
}

void UPowerClient::finishFirstReading()
{
    // The first reading is complete once every device listed has answered, well or not, or
    // has left.
    if (!m_active && m_started && !m_enumerating && m_reading.isEmpty()) {
        m_active = true;
        Q_EMIT activeChanged(true);
    }
}

void UPowerClient::setInactive()
{
    ++m_generation;
    m_retries = 0;
    m_owner.clear();
    m_started = false;
    m_enumerating = false;
    m_reading.clear();
    const bool wasActive = m_active;
    m_active = false;
    m_order.clear();
    m_devices.clear();
    if (wasActive)
        Q_EMIT activeChanged(false);
}

void UPowerClient::onDeviceAdded(const QDBusMessage &message)
{
    // A device added while the first reading is under way joins that reading.
    if (message.service() != m_owner || message.signature() != QLatin1String("o") || !m_started)
        return;
    readDevice(message.arguments().value(0).value<QDBusObjectPath>().path());
}

void UPowerClient::onDeviceRemoved(const QDBusMessage &message)
{
    if (message.service() != m_owner || message.signature() != QLatin1String("o"))
        return;
    const QString path = message.arguments().value(0).value<QDBusObjectPath>().path();
    // A removal wins over the answer of a reading still on the way.
    if (m_reading.remove(path)) {
        finishFirstReading();
        return;
    }
    if (!m_devices.remove(path))
        return;
    m_order.removeOne(path);
    if (m_active)
        Q_EMIT deviceRemoved(path);
}

void UPowerClient::onPropertiesChanged(const QDBusMessage &message)
{
    if (message.service() != m_owner || message.signature() != QLatin1String("sa{sv}as")
        || message.arguments().value(0).toString() != DeviceInterface)
        return;
    QVariantMap changed;
    if (!readMap(message.arguments().value(1), &changed))
        return;
    const QStringList invalidated = message.arguments().value(2).toStringList();
    // A device still being read keeps the change for its reading's answer, which the service
    // may have made before the change.
    const auto reading = m_reading.find(message.path());
    if (reading != m_reading.end()) {
        for (auto change = changed.cbegin(); change != changed.cend(); ++change) {
            reading->changed.insert(change.key(), change.value());
            reading->invalidated.remove(change.key());
        }
        for (const QString &name : invalidated) {
            reading->changed.remove(name);
            reading->invalidated.insert(name);
        }
        return;
    }
    const auto it = m_devices.find(message.path());
    if (it == m_devices.end())
        return;
    for (auto change = changed.cbegin(); change != changed.cend(); ++change)
        it->insert(change.key(), change.value());
    for (const QString &name : invalidated)
        it->remove(name);
    if (m_active && !changed.isEmpty())
        Q_EMIT propertiesChanged(message.path(), changed);
}

void UPowerClient::onOwnerChanged(const QString &, const QString &oldOwner,
                                  const QString &newOwner)
{
    // A change is taken only from the owner the client knows (none included). One about an
    // owner it never knew is older news: a service instance that left before this client
    // learnt its owner (the owner it asks for, or the listing, tells the present one), or a
    // change still on its way to an earlier client's watcher on the same connection.
    if (oldOwner != m_owner)
        return;
    if (!oldOwner.isEmpty())
        setInactive();
    m_owner = newOwner;
    if (!newOwner.isEmpty())
        start();
}

} // namespace Linux
} // namespace Backends
} // namespace Corvane

#include "upowerclient.moc"
