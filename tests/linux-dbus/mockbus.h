// SPDX-License-Identifier: MIT
#ifndef CORVANE_TESTS_LINUXDBUS_MOCKBUS_H
#define CORVANE_TESTS_LINUXDBUS_MOCKBUS_H

#include <QtCore/QMap>
#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QVariantList>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>

#include <memory>

// A private message bus standing in for the system bus, with mocked services on it. start()
// runs a dbus-daemon of its own (no service activation) and points DBUS_SYSTEM_BUS_ADDRESS at
// it, so it must run before the process's first system bus connection; the real system bus is
// never used. Mocks are python3-dbusmock processes started from a template and waited for
// until their name is on the bus.
class MockBus
{
public:
    MockBus();
    ~MockBus();

    // Empty on success, else what went wrong.
    QString start();
    QString address() const { return m_address; }

    // Starts `python3 -m dbusmock --template TEMPLATE` for the bus name; parameters are JSON.
    QString startMock(const QString &busName, const QString &templateName,
                      const QString &parameters = QString());
    // Kills the mock of that bus name and waits until the name has left the bus.
    void stopMock(const QString &busName);
    // Suspends or resumes the mock's process: a suspended service takes calls and never answers.
    void suspendMock(const QString &busName, bool suspended);
    bool hasOwner(const QString &busName) const;
    // Waits until the name has no owner (after a mock quit by itself); false on a time-out.
    bool waitForNoOwner(const QString &busName, int milliseconds = 5000);

    // Sends a signal from the test's own connection: a peer that is not the service.
    void emitForeignSignal(const QString &path, const QString &interface, const QString &name,
                           const QVariantList &arguments);

    // Calls a method of the mock's control interface (blocking; test side only).
    QDBusMessage mockCall(const QString &busName, const QString &path, const QString &method,
                          const QVariantList &arguments = {});

private:
    QProcess m_daemon;
    QString m_address;
    QString m_configFile;
    std::unique_ptr<QDBusConnection> m_control;
    QMap<QString, QProcess *> m_mocks;
};

// The one private bus of the test executable, started at the first call; the system bus
// connection of the process is bound to it from then on.
MockBus &sharedMockBus();
// The names and objects of the mocked disk service used across the tests.
namespace MockNames {
inline const QString UDisks = QStringLiteral("org.freedesktop.UDisks2");
inline const QString UDisksRoot = QStringLiteral("/org/freedesktop/UDisks2");
inline const QString UPower = QStringLiteral("org.freedesktop.UPower");
inline const QString UPowerRoot = QStringLiteral("/org/freedesktop/UPower");
} // namespace MockNames
QString udisksTemplate();

#endif
