// SPDX-License-Identifier: MIT
// A running application driven through its control socket: corvane-hw attach and monitor as
// separate processes against a test application, and clients that misbehave.
#include "../common/testmachine.h"
#include "../common/testregistry.h"

#include "backends/fake/fakecontrolserver.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QLocalSocket>
#include <QtTest/QTest>

#include <csignal>

#include <sys/stat.h>

namespace {

const QString programTimeoutMessage = QStringLiteral("the program did not finish in time");

QProcessEnvironment environmentFor(const QString &machine, const QString &socket)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("CORVANE_FAKEHW"), testData(machine));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    if (socket.isEmpty())
        environment.remove(QStringLiteral("CORVANE_FAKEHW_CONTROL"));
    else
        environment.insert(QStringLiteral("CORVANE_FAKEHW_CONTROL"), socket);
    return environment;
}

bool waitForText(QProcess &process, QByteArray &seen, const QByteArray &text, bool standardError)
{
    QDeadlineTimer deadline(30000);
    process.waitForStarted(30000);
    while (!seen.contains(text)) {
        if (deadline.hasExpired() || process.state() != QProcess::Running)
            return false;
        process.waitForReadyRead(100);
        seen += standardError ? process.readAllStandardError() : process.readAllStandardOutput();
    }
    return true;
}

// The test application, serving removable-media.xml on a socket of a private directory.
class Application
{
public:
    explicit Application(const QString &socket,
                         const QString &program = QStringLiteral(CORVANE_CONTROL_APP))
    {
        m_process.setProcessEnvironment(environmentFor(QStringLiteral("removable-media.xml"),
                                                       socket));
        m_process.start(program, QStringList());
    }
    ~Application()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }

    bool ready() { return waitForText(m_process, m_out, "ready\n", false); }
    bool running() const { return m_process.state() == QProcess::Running; }
    // The files the running application has mapped, its shared objects among them.
    QByteArray mappedFiles() const
    {
        QFile maps(QStringLiteral("/proc/%1/maps").arg(m_process.processId()));
        return maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
    }
    QString errors()
    {
        m_process.waitForReadyRead(200);
        return QString::fromUtf8(m_process.readAllStandardError());
    }
    // What the application heard since it was ready, one line each.
    QStringList heard()
    {
        m_process.waitForReadyRead(100);
        m_out += m_process.readAllStandardOutput();
        QStringList lines = QString::fromUtf8(m_out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        lines.removeAll(QStringLiteral("ready"));
        return lines;
    }

private:
    QProcess m_process;
    QByteArray m_out;
};

struct Run
{
    int exitCode = -1;
    QStringList lines;
    QString errors;
};

Run runTool(const QStringList &arguments, const QByteArray &input = QByteArray())
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("CORVANE_FAKEHW"));
    environment.remove(QStringLiteral("CORVANE_FAKEHW_CONTROL"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(CORVANE_HW_PROGRAM), arguments);
    process.write(input);
    process.closeWriteChannel();
    Run run;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        run.errors = programTimeoutMessage;
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.lines = QString::fromUtf8(process.readAllStandardOutput())
                        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    run.errors = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QString udi(const char *name)
{
    return fakeUdi(name);
}

} // namespace

class tst_Control : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();

    void shellDrivesTheTestDouble();
    void attachDrivesTheApplication();
    void misbehavingClients();
    void monitorPrintsEveryEventOnce();
    void monitorOfItsOwnMachineWithAQuery();
    void secondApplicationLeavesTheSocketAlone();
    void unsafePathsRefused_data();
    void unsafePathsRefused();
    void socketModuleLoadedOnlyToServe();

private:
    QString socketPath() const { return m_directory->filePath(QStringLiteral("control")); }
    QScopedPointer<QTemporaryDir> m_directory;
};

void tst_Control::init()
{
    m_directory.reset(new QTemporaryDir);
    QVERIFY(m_directory->isValid());
    QVERIFY(QFile::setPermissions(m_directory->path(),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

void tst_Control::shellDrivesTheTestDouble()
{
    // The shell's own machine: results of operations, battery values, subtrees, devices added
    // and deleted; bad lines are reported and counted.
    const QByteArray script =
            "result usb_photos teardown DeviceBusy 0 still open\n"
            "unmount usb_photos\n"
            "wait 20\n"
            "result usb_photos teardown Busy\n"
            "battery battery voltage 12.5\n"
            "battery battery volts 12\n"
            "eject usb\n"
            "unplug usb_table --children\n"
            "plug usb_table\n"
            "add stick name=Stick \"interfaces=StorageVolume,StorageAccess\"\n"
            "add-xml <device udi=\"/org/nembra/corvane/fakehw/card\"><property "
            "key=\"parent\">/org/nembra/corvane/fakehw/usb</property><property "
            "key=\"interfaces\">StorageDrive</property><property key=\"bus\">SATA</property>"
            "</device>\n"
            "add-xml <device udi=\"/org/nembra/corvane/fakehw/stick\"/>\n"
            "delete stick\n"
            "plug stick\n";
    QFile file(m_directory->filePath(QStringLiteral("script.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(script);
    file.close();
    const Run run = runTool({"shell", "--machine", testData("removable-media.xml"), "--script",
                             file.fileName()});
    QCOMPARE(run.exitCode, 1);
    const QString photos = udi("usb_photos");
    QStringList expected = {
            "> result usb_photos teardown DeviceBusy 0 still open",
            "result " + photos + ": done",
            "> unmount usb_photos",
            "[teardownRequested] " + photos,
            "unmount " + photos + ": requested",
            "[teardownDone] " + photos + " DeviceBusy \"still open\"",
            "> wait 20",
            "> result usb_photos teardown Busy",
            "result " + photos + ": refused: 'Busy' is not an error name; write one of NoError, "
            "PermissionDenied, DeviceBusy, OperationFailed, OperationCanceled, InvalidOption, "
            "DriverMissing",
            "> battery battery voltage 12.5",
            "[propertyChanged] " + udi("battery") + " voltage=PropertyModified",
            "[voltageChanged] " + udi("battery") + " 12.5",
            "battery " + udi("battery") + ": done",
            "> battery battery volts 12",
            "> eject usb",
            "> unplug usb_table --children",
            "[deviceRemoved] " + udi("usb_data"),
            "[deviceRemoved] " + photos,
            "[deviceRemoved] " + udi("usb_table"),
            "unplug " + udi("usb_table") + ": done",
            "> plug usb_table",
            "[deviceAdded] " + udi("usb_table"),
            "[deviceAdded] " + photos,
            "[deviceAdded] " + udi("usb_data"),
            "plug " + udi("usb_table") + ": done",
            "> add stick name=Stick \"interfaces=StorageVolume,StorageAccess\"",
            "[deviceAdded] " + udi("stick"),
            "add " + udi("stick") + ": done",
    };
    QCOMPARE(run.lines.mid(0, expected.size()), expected);
    expected = QStringList{
            "[deviceAdded] " + udi("card"),
            "add-xml " + udi("card") + ": done",
            "> add-xml <device udi=\"/org/nembra/corvane/fakehw/stick\"/>",
            "add-xml: refused: the fragment has no <device> element with a <property>; write "
            "<device udi=\"...\"><property key=\"...\">value</property></device>",
            "> delete stick",
            "[deviceRemoved] " + udi("stick"),
            "delete " + udi("stick") + ": done",
            "> plug stick",
            "plug " + udi("stick") + ": refused: it is not an unplugged device of this machine "
            "(plugged already, or never in it); 'list' shows the plugged devices",
    };
    QCOMPARE(run.lines.mid(run.lines.size() - expected.size()), expected);
    // The checker's messages for the fragment, at its own line and column.
    QVERIFY2(run.errors.contains("warning: fragment:1:161: bus 'SATA' is not a bus name"),
             qPrintable(run.errors));
    QVERIFY(run.errors.contains("'volts' is not a battery value"));
    QVERIFY(run.errors.contains(udi("usb") + " has no OpticalDrive interface"));
}

void tst_Control::attachDrivesTheApplication()
{
    Application application(socketPath());
    QVERIFY(application.ready());

    const QByteArray script = "mount usb_data\n"
                              "wait 100\n"
                              "battery battery energy 12.5\n"
                              "unplug usb --children\n"
                              "path /media/usb/photos/a.jpg\n"
                              "plug usb\n"
                              "path /media/usb/photos/a.jpg\n"
                              "mount nothing\n";
    const Run run = runTool({"attach", socketPath()}, script);
    QCOMPARE(run.exitCode, 1); // the last line names no device
    QCOMPARE(run.lines, QStringList({
            "> mount usb_data",
            "[setupRequested] " + udi("usb_data"),
            "mount " + udi("usb_data") + ": requested",
            "[setupDone] " + udi("usb_data") + " PermissionDenied \"not allowed to mount Data\"",
            "> wait 100",
            "> battery battery energy 12.5",
            "[propertyChanged] " + udi("battery") + " energy=PropertyModified",
            "[energyChanged] " + udi("battery") + " 12.5",
            "battery " + udi("battery") + ": done",
            "> unplug usb --children",
            "[deviceRemoved] " + udi("usb_data"),
            "[deviceRemoved] " + udi("usb_photos"),
            "[deviceRemoved] " + udi("usb_table"),
            "[deviceRemoved] " + udi("usb"),
            "unplug " + udi("usb") + ": done",
            "> path /media/usb/photos/a.jpg",
            "> plug usb",
            "[deviceAdded] " + udi("usb"),
            "[deviceAdded] " + udi("usb_table"),
            "[deviceAdded] " + udi("usb_photos"),
            "[deviceAdded] " + udi("usb_data"),
            "plug " + udi("usb") + ": done",
            "> path /media/usb/photos/a.jpg",
            udi("usb_photos") + "  /media/usb/photos",
            "> mount nothing",
    }));
    QVERIFY2(run.errors.contains("no storage access holds"), qPrintable(run.errors));
    QVERIFY2(run.errors.contains("no device '" + udi("nothing") + "'"), qPrintable(run.errors));

    // The application's own facades heard the same, in the same order.
    QCOMPARE(application.heard(), QStringList({"setupDone usb_data 1", "energy 12.5 12.5",
                                               "removed usb_data", "removed usb_photos",
                                               "removed usb_table", "removed usb", "added usb",
                                               "added usb_table", "added usb_photos",
                                               "added usb_data"}));
}

void tst_Control::misbehavingClients()
{
    Application application(socketPath());
    QVERIFY(application.ready());

    // Garbage is answered with an error, and the client may go on.
    QLocalSocket garbage;
    garbage.connectToServer(socketPath());
    QVERIFY(garbage.waitForConnected(5000));
    garbage.write("hello there\n\xff\xfe{]\n{\"call\": \"system\", \"args\": {\"udi\": 1}}\n");
    QByteArray answers;
    while (answers.count('\n') < 4 && garbage.waitForReadyRead(5000))
        answers += garbage.readAll();
    const QList<QByteArray> lines = answers.split('\n');
    QVERIFY2(lines.size() >= 4, answers.constData());
    QVERIFY(lines.at(0).contains("hello"));
    QVERIFY(lines.at(1).contains("not a JSON object"));
    QVERIFY(lines.at(2).contains("not a JSON object"));
    QVERIFY(lines.at(3).contains("no call 'system'"));
    QCOMPARE(garbage.state(), QLocalSocket::ConnectedState);

    // An overlong line closes that client's connection.
    QLocalSocket overlong;
    overlong.connectToServer(socketPath());
    QVERIFY(overlong.waitForConnected(5000));
    overlong.write(QByteArray(Corvane::Backends::Fake::FakeControlServer::maxLineLength + 10, 'x'));
    QTRY_COMPARE_WITH_TIMEOUT(overlong.state(), QLocalSocket::UnconnectedState, 10000);
    QVERIFY(overlong.readAll().contains("line longer than"));

    // A client that vanishes mid-line, and one that never reads.
    {
        QLocalSocket vanishing;
        vanishing.connectToServer(socketPath());
        QVERIFY(vanishing.waitForConnected(5000));
        vanishing.write("{\"id\": 1, \"call\": \"unplug\", \"args\": {\"udi\": ");
        QVERIFY(vanishing.waitForBytesWritten(5000));
        vanishing.abort();
    }
    QLocalSocket silent;
    silent.connectToServer(socketPath());
    QVERIFY(silent.waitForConnected(5000));

    const Run run = runTool({"attach", socketPath()},
                            "set computer note still here\nunplug usb_photos\nplug usb_photos\n");
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.lines.contains("set " + udi("computer") + ": done"));
    QVERIFY(run.lines.contains("plug " + udi("usb_photos") + ": done"));
    QVERIFY(application.running());
    QCOMPARE(application.heard(), QStringList({"removed usb_photos", "added usb_photos"}));
}

void tst_Control::monitorPrintsEveryEventOnce()
{
    Application application(socketPath());
    QVERIFY(application.ready());

    QProcess monitor;
    monitor.setProcessEnvironment(environmentFor(QStringLiteral("removable-media.xml"), QString()));
    monitor.start(QStringLiteral(CORVANE_HW_PROGRAM),
                  {"monitor", "--json", "--attach", socketPath()});
    QByteArray errors;
    QVERIFY(waitForText(monitor, errors, "watching", true));

    const Run run = runTool({"attach", socketPath()},
                            "result dvd eject DeviceBusy 0 tray held\n"
                            "eject dvd\n"
                            "wait 50\n"
                            "charge-level battery 20\n"
                            "condition usb overheat hot\n"
                            "unmount usb_photos\n");
    QCOMPARE(run.exitCode, 0);
    QTest::qWait(200);
    monitor.terminate();
    QVERIFY(monitor.waitForFinished(10000));
    QCOMPARE(monitor.exitStatus(), QProcess::NormalExit);
    QCOMPARE(monitor.exitCode(), 0);

    QStringList events;
    const QList<QByteArray> lines = monitor.readAllStandardOutput().split('\n');
    for (const QByteArray &line : lines) {
        if (line.isEmpty())
            continue;
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        QVERIFY2(QDateTime::fromString(object.value("time").toString(), Qt::ISODateWithMs)
                         .isValid(),
                 line.constData());
        QString text = object.value("event").toString() + ' '
                + object.value("udi").toString().section('/', -1);
        if (object.contains("error"))
            text += ' ' + object.value("error").toString() + ' '
                    + object.value("errorData").toString();
        events.append(text);
    }
    // In the application's order: its storage access facade was made before the generic one
    // the socket listens to, so it hears the mount state first.
    QCOMPARE(events, QStringList({"ejectRequested dvd", "ejectDone dvd DeviceBusy tray held",
                                  "propertyChanged battery", "chargePercentChanged battery",
                                  "conditionRaised usb", "accessibilityChanged usb_photos",
                                  "propertyChanged usb_photos"}));
}

void tst_Control::monitorOfItsOwnMachineWithAQuery()
{
    // corvane-hw monitor serves its own machine when asked, so another corvane-hw drives it.
    QProcess monitor;
    monitor.setProcessEnvironment(environmentFor(QStringLiteral("removable-media.xml"),
                                                 socketPath()));
    monitor.start(QStringLiteral(CORVANE_HW_PROGRAM), {"monitor", "--query", "IS Battery"});
    QByteArray errors;
    QVERIFY(waitForText(monitor, errors, "watching", true));

    const Run run = runTool({"attach", socketPath()},
                            "battery battery voltage 12.25\n"
                            "unmount usb_photos\n"
                            "unplug battery\n"
                            "plug battery\n");
    QCOMPARE(run.exitCode, 0);
    QTest::qWait(200);
    QVERIFY(::kill(pid_t(monitor.processId()), SIGINT) == 0);
    QVERIFY(monitor.waitForFinished(10000));
    QCOMPARE(monitor.exitStatus(), QProcess::NormalExit);
    QCOMPARE(monitor.exitCode(), 0);

    QStringList events;
    const QStringList lines = QString::fromUtf8(monitor.readAllStandardOutput())
                                      .split('\n', Qt::SkipEmptyParts);
    for (const QString &line : lines)
        events.append(line.section(' ', 1)); // the time first
    const QString battery = udi("battery");
    QCOMPARE(events, QStringList({"[propertyChanged] " + battery + " voltage=PropertyModified",
                                  "[voltageChanged] " + battery + " 12.25",
                                  "[deviceRemoved] " + battery, "[deviceAdded] " + battery}));
}

void tst_Control::secondApplicationLeavesTheSocketAlone()
{
    Application first(socketPath());
    QVERIFY(first.ready());
    Application second(socketPath());
    QVERIFY(second.ready());
    QVERIFY2(second.errors().contains("another process serves it"), "no warning");

    const Run run = runTool({"attach", socketPath()}, "unplug battery\n");
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(first.heard(), QStringList({"removed battery"}));
    QCOMPARE(second.heard(), QStringList());
}

void tst_Control::unsafePathsRefused_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("problem");

    QTest::newRow("relative path") << "control" << "not absolute";
    QTest::newRow("missing directory") << "@/missing/control" << "does not exist";
    QTest::newRow("directory others may write to") << "@/open/control" << "others may write";
    QTest::newRow("a file that is not a socket") << "@/file" << "is not a socket";
}

void tst_Control::unsafePathsRefused()
{
    QFETCH(QString, path);
    QFETCH(QString, problem);

    QDir directory(m_directory->path());
    QVERIFY(directory.mkdir(QStringLiteral("open")));
    QVERIFY(chmod(QFile::encodeName(directory.filePath(QStringLiteral("open"))).constData(),
                  0777) == 0);
    QFile file(directory.filePath(QStringLiteral("file")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("precious\n");
    file.close();
    path.replace(QLatin1Char('@'), m_directory->path());

    QVERIFY(Corvane::Backends::Fake::FakeControlServer::pathProblem(path).contains(problem));

    // The application warns, says what to do, and runs on without the socket.
    Application application(path);
    QVERIFY(application.ready());
    const QString errors = application.errors();
    QVERIFY2(errors.contains("not serving the fake machine on " + path) && errors.contains(problem),
             qPrintable(errors));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("precious\n"));
    const Run run = runTool({"attach", path}, "list\n");
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.errors.contains("cannot connect"), qPrintable(run.errors));
}

// Qt's network module comes with the socket's module, only into an application that serves a
// socket; one whose module is missing warns, says what to do, and runs on without the socket.
void tst_Control::socketModuleLoadedOnlyToServe()
{
    {
        Application plain((QString()));
        QVERIFY(plain.ready());
        const QByteArray maps = plain.mappedFiles();
        QVERIFY(!maps.isEmpty());
        QVERIFY2(!maps.contains("libQt6Network") && !maps.contains("fakecontrol"), maps.constData());
    }
    {
        Application serving(socketPath());
        QVERIFY(serving.ready());
        const QByteArray maps = serving.mappedFiles();
        QVERIFY2(maps.contains("libQt6Network") && maps.contains("fakecontrol"), maps.constData());
        QCOMPARE(runTool({"attach", socketPath()}, "unplug battery\n").exitCode, 0);
        QCOMPARE(serving.heard(), QStringList({"removed battery"}));
    }
    // A copy of the application outside the build tree finds no module beside it.
    const QString copy = m_directory->filePath(QStringLiteral("bin/controlapp"));
    QVERIFY(QDir(m_directory->path()).mkdir(QStringLiteral("bin")));
    QVERIFY(QFile::copy(QStringLiteral(CORVANE_CONTROL_APP), copy));
    Application moved(socketPath(), copy);
    QVERIFY(moved.ready());
    const QString errors = moved.errors();
    QVERIFY2(errors.contains("not serving the fake machine on " + socketPath())
                     && errors.contains("module") && errors.contains("install it"),
             qPrintable(errors));
    QVERIFY(!QFileInfo::exists(socketPath()));
    QVERIFY(moved.running());
}

CORVANE_TEST(tst_Control)
#include "tst_control.moc"
