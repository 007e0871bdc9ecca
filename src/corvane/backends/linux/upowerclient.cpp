// SPDX-License-Identifier: MIT
#include "upowerclient.h"

#include "dbusservice.h"

#include <QtCore/QTimer>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusMetaType>
#include <QtDBus/QDBusObjectPath>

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

} // namespace

UPowerClient::UPowerClient(const QDBusConnection &bus, QObject *parent)
    : QObject(parent), m_service(new DBusService(bus, PowerService, this))
{
    connect(m_service, &DBusService::ownerChanged, this, &UPowerClient::onOwnerChanged);
    m_service->onSignal(PowerRootPath, ManagerInterface, QStringLiteral("DeviceAdded"),
                        QStringLiteral("o"),
                        [this](const QDBusMessage &signal) { onDeviceAdded(signal); });
    m_service->onSignal(PowerRootPath, ManagerInterface, QStringLiteral("DeviceRemoved"),
                        QStringLiteral("o"),
                        [this](const QDBusMessage &signal) { onDeviceRemoved(signal); });
    m_service->onSignal(QString(), PowerPropertiesInterface, QStringLiteral("PropertiesChanged"),
                        QStringLiteral("sa{sv}as"),
                        [this](const QDBusMessage &signal) { onPropertiesChanged(signal); },
                        DeviceInterface);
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
    const bool connected = m_service->bus().isConnected();
    if (!connected)
        setReady();
    if (m_started || !connected)
        return;
    m_started = true;
    m_enumerating = true;
    if (!m_service->owner().isEmpty()) {
        enumerate();
        return;
    }
    // A service that owns its name already gives the name watcher no change to report: its
    // owner is asked for first, so that the signals it sends once it has listed its devices
    // are known to be its own.
    const quint64 generation = m_generation;
    m_service->askOwner(CallTimeout, this, [this, generation](const QDBusMessage &reply) {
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
    m_service->setOwner(reply.arguments().value(0).toString());
    enumerate();
}

void UPowerClient::enumerate()
{
    QDBusMessage message = QDBusMessage::createMethodCall(
            PowerService, PowerRootPath, ManagerInterface, QStringLiteral("EnumerateDevices"));
    // Only a running service is used; asking must not start one.
    message.setAutoStartService(false);
    const quint64 generation = m_generation;
    m_service->call(message, CallTimeout, this, [this, generation](const QDBusMessage &reply) {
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
        // The first picture is over without the service's devices; any found later are added.
        setReady();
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
    m_service->setOwner(reply.service());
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
    m_service->call(message, CallTimeout, this,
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
            && DBusService::readProperties(reply.arguments().value(0), &properties);
    if (ok) {
        // The changes signalled before the answer came are the newer values.
        DBusService::mergeProperties(&properties, changes.changed, changes.invalidated.values());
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
        setReady();
    }
}

void UPowerClient::setReady()
{
    if (m_ready)
        return;
    m_ready = true;
    Q_EMIT ready();
}

void UPowerClient::setInactive()
{
    ++m_generation;
    m_retries = 0;
    m_started = false;
    m_enumerating = false;
    m_reading.clear();
    const bool wasActive = m_active;
    m_active = false;
    m_order.clear();
    m_devices.clear();
    if (wasActive)
        Q_EMIT activeChanged(false);
    // A service that left during the first reading is absent for that picture.
    setReady();
}

void UPowerClient::onDeviceAdded(const QDBusMessage &message)
{
    // A device added while the first reading is under way joins that reading.
    if (!m_started)
        return;
    readDevice(DBusService::objectPath(message.arguments().value(0)));
}

void UPowerClient::onDeviceRemoved(const QDBusMessage &message)
{
    const QString path = DBusService::objectPath(message.arguments().value(0));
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
    QString interface;
    QVariantMap changed;
    QStringList invalidated;
    if (!DBusService::readPropertiesChanged(message, &interface, &changed, &invalidated))
        return;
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
    DBusService::mergeProperties(&it.value(), changed, invalidated);
    if (m_active && !changed.isEmpty())
        Q_EMIT propertiesChanged(message.path(), changed);
}

void UPowerClient::onOwnerChanged(const QString &oldOwner, const QString &newOwner)
{
    // A change is taken only from the owner the client knows (none included). One about an
    // owner it never knew is older news: a service instance that left before this client
    // learnt its owner (the owner it asks for, or the listing, tells the present one), or a
    // change still on its way to an earlier client's watcher on the same connection.
    if (oldOwner != m_service->owner())
        return;
    if (!oldOwner.isEmpty())
        setInactive();
    m_service->setOwner(newOwner);
    if (!newOwner.isEmpty())
        start();
}

} // namespace Linux
} // namespace Backends
} // namespace Corvane
