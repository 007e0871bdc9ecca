// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_LINUX_UPOWERCLIENT_H
#define CORVANE_BACKENDS_LINUX_UPOWERCLIENT_H

#include <corvane/interfaces/battery.h>

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>
#include <QtDBus/QDBusConnection>

class QDBusMessage;

namespace Corvane {
namespace Backends {
namespace Linux {

class DBusService;

// The power devices of the system's power service, read without blocking. start() asks for
// the devices without starting the service (a machine without it stays inactive) and reads each
// one's properties; after that deviceAdded/deviceRemoved follow the service's signals and
// propertiesChanged carries each change of a device's properties. When the service leaves the
// bus the client turns inactive and forgets its devices; when it comes back it reads them again.
// The client is ready once its first reading is over: the devices are read, or the service is
// found absent, leaves, or does not answer in time; it stays ready.
class UPowerClient : public QObject
{
    Q_OBJECT
public:
    explicit UPowerClient(const QDBusConnection &bus = QDBusConnection::systemBus(),
                          QObject *parent = nullptr);
    ~UPowerClient() override;

    void start();

    // True once the devices have been read from a running service, until it leaves the bus.
    bool isActive() const { return m_active; }
    // True once the first reading is over, whatever its outcome; a client whose start() found
    // no bus is ready at once.
    bool isReady() const { return m_ready; }
    // The object paths of the devices read, in the service's order.
    QStringList devices() const { return m_order; }
    QVariantMap properties(const QString &path) const { return m_devices.value(path); }

    // The service's device kinds, states and technologies in the library's terms.
    static Corvane::Battery::BatteryType batteryType(uint kind);
    static Corvane::Battery::ChargeState chargeState(uint state);
    static Corvane::Battery::Technology technology(uint technology);
    // Whether a device of that kind has a battery (line power and the like have none).
    static bool isBatteryKind(uint kind);

Q_SIGNALS:
    void activeChanged(bool active);
    // isReady() turned true, after activeChanged() when the reading went well.
    void ready();
    void deviceAdded(const QString &path);
    void deviceRemoved(const QString &path);
    void propertiesChanged(const QString &path, const QVariantMap &changed);

private:
    // Changes of a device's properties signalled while its reading is on the way, merged in
    // the order they came; they are laid over the reading's answer.
    struct Reading
    {
        quint64 id = 0;
        QVariantMap changed;
        QSet<QString> invalidated;
    };

    void ownerFound(const QDBusMessage &reply);
    void enumerate();
    void enumerated(const QDBusMessage &reply);
    void readDevice(const QString &path);
    void deviceRead(const QString &path, quint64 id, const QDBusMessage &reply);
    void finishFirstReading();
    void setReady();
    void setInactive();

    // The service's signals, from its owner and of the signature expected.
    void onDeviceAdded(const QDBusMessage &message);
    void onDeviceRemoved(const QDBusMessage &message);
    void onPropertiesChanged(const QDBusMessage &message);
    void onOwnerChanged(const QString &oldOwner, const QString &newOwner);

    DBusService *m_service;
    bool m_active = false;
    bool m_ready = false;
    bool m_started = false;      // start() called, and the service not gone since
    bool m_enumerating = false;
    QStringList m_order;
    QHash<QString, QVariantMap> m_devices;
    QHash<QString, Reading> m_reading;  // devices whose properties are on the way
    quint64 m_lastReading = 0;
    quint64 m_generation = 0;  // bumped when the service goes, so late replies are dropped
    int m_retries = 0;         // listings asked for again since the last answer
};

} // namespace Linux
} // namespace Backends
} // namespace Corvane

#endif
