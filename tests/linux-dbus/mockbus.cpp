// SPDX-License-Identifier: MIT
#include "mockbus.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QTemporaryFile>
#include <QtDBus/QDBusConnectionInterface>
#include <QtTest/QTest>

#include <signal.h>

namespace {

// A session-type bus that lets every peer own and call every name, with no service
// directories: a name nobody owns is unknown at once instead of being activated.
const char BusConfig[] = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// Name of the control connection in Qt's own list of connections, not a name on the bus; the
// destructor needs it again to close the connection.
const QString ControlName = QStringLiteral("corvane-mockbus-control");

} // namespace

// Nothing runs until start(); before that there is no control connection, and hasOwner() answers
// false.
MockBus::MockBus() = default;

// Takes things down in reverse: the mocks first, then the control connection, then the daemon they
// all talk to, and last its configuration file.
MockBus::~MockBus()
{
    for (QProcess *mock : std::as_const(m_mocks)) {
        mock->kill();
        mock->waitForFinished(3000);
        delete mock;
    }
    // QDBusConnection is a shared handle. The connection closes when the named entry and the
    // remaining handles are gone, so both are dropped here.
    m_control.reset();
    QDBusConnection::disconnectFromBus(ControlName);
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.kill();
        m_daemon.waitForFinished(3000);
    }
    if (!m_configFile.isEmpty())
        QFile::remove(m_configFile);
}

// Returns an empty string on success and otherwise a message for the user. The daemon has to print
// its address before the environment and the control connection can be set up.
QString MockBus::start()
{
    QTemporaryFile config(QDir::tempPath() + QStringLiteral("/corvane-bus-XXXXXX.conf"));
    // The daemon opens the file by name after this object is gone, so the file has to outlive it;
    // the destructor removes it through m_configFile.
    config.setAutoRemove(false);
    if (!config.open())
        return QStringLiteral("cannot write the bus configuration in %1").arg(QDir::tempPath());
    config.write(BusConfig);
    config.close();
    m_configFile = config.fileName();

    // Keeps error output apart from standard output, where the first line has to be the address.
    m_daemon.setProcessChannelMode(QProcess::SeparateChannels);
    // With --nofork the daemon stays the direct child of this process, so killing m_daemon ends
    // the bus itself.
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   { QStringLiteral("--config-file=") + m_configFile, QStringLiteral("--nofork"),
                     QStringLiteral("--print-address=1") });
    if (!m_daemon.waitForStarted(5000))
        return QStringLiteral("dbus-daemon does not start (%1); install the Debian package "
                              "dbus (scripts/install-deps)").arg(m_daemon.errorString());
    QDeadlineTimer deadline(5000);
    // Waits for a complete line, so that half an address is not taken for a whole one.
    while (!m_daemon.canReadLine() && !deadline.hasExpired())
        m_daemon.waitForReadyRead(100);
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    if (m_address.isEmpty())
        return QStringLiteral("dbus-daemon printed no address: %1")
                .arg(QString::fromLocal8Bit(m_daemon.readAllStandardError()));
    // Has to happen before anything in this process opens the system bus, because an open
    // connection stays with the bus it was made for.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_address.toUtf8());

    m_control = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(m_address, ControlName));
    if (!m_control->isConnected())
        return QStringLiteral("cannot connect to the private bus at %1").arg(m_address);
    return QString();
}

QString MockBus::startMock(const QString &busName, const QString &templateName,
                           const QString &parameters)
{
    // Starting a mock for a name in use replaces the old one. Its name has to be free first, or
    // the wait below could take the old owner for the new one.
    stopMock(busName);
    auto *mock = new QProcess;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The mock is a plain Python program: no preloaded test libraries, no real buses.
    environment.remove(QStringLiteral("LD_PRELOAD"));
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_address);
    mock->setProcessEnvironment(environment);
    mock->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    mock->setStandardOutputFile(QProcess::nullDevice());
    QStringList arguments = { QStringLiteral("-m"), QStringLiteral("dbusmock"),
                              QStringLiteral("--template"), templateName };
    if (!parameters.isEmpty())
        arguments << QStringLiteral("-p") << parameters;
    mock->start(QStringLiteral("/usr/bin/python3"), arguments);
    // Stored before the start is checked, so a mock that fails to start is still owned and gets
    // deleted by stopMock() or the destructor.
    m_mocks.insert(busName, mock);
    if (!mock->waitForStarted(5000))
        return QStringLiteral("python3 does not start: %1").arg(mock->errorString());
    QDeadlineTimer deadline(10000);
    // A running process is not yet a ready service; owning the bus name is the sign that it is. A
    // mock that quits early is reported at once, not after the full 10 seconds.
    while (!hasOwner(busName)) {
        if (mock->state() == QProcess::NotRunning)
            return QStringLiteral("the %1 mock quit at start; is python3-dbusmock installed "
                                  "(scripts/install-deps)?").arg(templateName);
        if (deadline.hasExpired())
            return QStringLiteral("the %1 mock did not take %2 within 10 s")
                    .arg(templateName, busName);
        // Runs the event loop while waiting, which also lets QProcess notice that the child has
        // ended.
        QTest::qWait(20);
    }
    return QString();
}

void MockBus::stopMock(const QString &busName)
{
    // Takes the mock out of the map, so ownership passes to this function. An unknown name gives a
    // null pointer and nothing happens.
    QProcess *mock = m_mocks.take(busName);
    if (!mock)
        return;
    // A process that has ended has the ID 0 in QProcess, and kill() with 0 would signal the whole
    // process group of the test.
    if (mock->state() != QProcess::NotRunning) {
        ::kill(pid_t(mock->processId()), SIGCONT);
        mock->kill();
        mock->waitForFinished(3000);
    }
    delete mock;
    // The bus drops the name a little after the process dies; waiting here keeps a following
    // startMock() from seeing the old owner.
    waitForNoOwner(busName);
}

// A stopped process keeps its connection and its bus name but answers nothing, which is how a
// hanging service looks to its callers.
void MockBus::suspendMock(const QString &busName, bool suspended)
{
    if (QProcess *mock = m_mocks.value(busName))
        ::kill(pid_t(mock->processId()), suspended ? SIGSTOP : SIGCONT);
}

bool MockBus::hasOwner(const QString &busName) const
{
    // A failed query gives the default value of the reply, so it counts as no owner.
    return m_control && m_control->interface()->isServiceRegistered(busName).value();
}

bool MockBus::waitForNoOwner(const QString &busName, int milliseconds)
{
    QDeadlineTimer deadline(milliseconds);
    while (hasOwner(busName)) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(20);
    }
    return true;
}

// The signal leaves through the control connection, so its sender is not the owner of any mocked
// name. Receivers that match on the sender should not see it as coming from the service.
void MockBus::emitForeignSignal(const QString &path, const QString &interface,
                                const QString &name, const QVariantList &arguments)
{
    QDBusMessage message = QDBusMessage::createSignal(path, interface, name);
    message.setArguments(arguments);
    m_control->send(message);
}

QDBusMessage MockBus::mockCall(const QString &busName, const QString &path,
                               const QString &method, const QVariantList &arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(
            busName, path, QStringLiteral("org.freedesktop.DBus.Mock"), method);
    message.setArguments(arguments);
    // Blocks for up to 10 seconds without running the event loop. A failure comes back as an error
    // message, which the caller has to check.
    return m_control->call(message, QDBus::Block, 10000);
}

static MockBus *theMockBus = nullptr;

MockBus &sharedMockBus()
{
    // Created on first use and shared from then on. A bus that does not start ends the program
    // through qFatal(), so callers get a working one or none.
    if (!theMockBus) {
        theMockBus = new MockBus;
        // Mocks and daemon go with the application object, while Qt is still whole.
        qAddPostRoutine([] {
            delete theMockBus;
            theMockBus = nullptr;
        });
        const QString error = theMockBus->start();
        if (!error.isEmpty())
            qFatal("private bus: %s", qPrintable(error));
    }
    return *theMockBus;
}

QString udisksTemplate()
{
    // The macro has to be a string literal, because it is joined with the file name at compile
    // time.
    return QStringLiteral(CORVANE_DBUS_TEMPLATES "/udisks2_template.py");
}
