// SPDX-License-Identifier: MIT
// A running application driven through its control socket: corvane-hw attach and monitor as
// separate processes against a test application, clients that misbehave, and clients that
// press on it (slow readers, floods, idle connections) while its memory is watched.
#include "../common/testmachine.h"
#include "../common/testregistry.h"

#include "backends/fake/fakecontrolserver.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtCore/QXmlStreamReader>
#include <QtNetwork/QLocalServer>
#include <QtNetwork/QLocalSocket>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <csignal>
#include <memory>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// runTool() leaves this text in Run::errors when it kills a program; the exit code stays -1 then,
// so a comparison with 0 or 1 fails.
const QString programTimeoutMessage = QStringLiteral("the program did not finish in time");

// The environment of a program that loads a fake machine. An absolute path is taken as it stands,
// any other name is looked up by testData(). An empty socket removes the control variable instead
// of setting it empty, so a value from the environment the tests run in cannot reach the program.
QProcessEnvironment environmentFor(const QString &machine, const QString &socket)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("CORVANE_FAKEHW"),
                       QFileInfo(machine).isAbsolute() ? machine : testData(machine));
    // The tests compare messages word for word, so the user's locale must not reach the program.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    if (socket.isEmpty())
        environment.remove(QStringLiteral("CORVANE_FAKEHW_CONTROL"));
    else
        environment.insert(QStringLiteral("CORVANE_FAKEHW_CONTROL"), socket);
    return environment;
}

// Reads one output channel into the caller's buffer until the text is in it. The buffer is
// searched before anything is waited for, and everything read stays in it, so what came together
// with the text is not lost to later readers. False when the process has ended or 30 s have passed
// without the text.
bool waitForText(QProcess &process, QByteArray &seen, const QByteArray &text, bool standardError)
{
    QDeadlineTimer deadline(30000);
    process.waitForStarted(30000);
    while (!seen.contains(text)) {
        if (deadline.hasExpired() || process.state() != QProcess::Running)
            return false;
        // Short waits let the loop look at the deadline and the process state again. The text may
        // arrive in pieces, so each piece is appended and the whole is searched.
        process.waitForReadyRead(100);
        seen += standardError ? process.readAllStandardError() : process.readAllStandardOutput();
    }
    return true;
}

// The memory of a process, in KiB: what it holds now and the most it held.
struct Memory
{
    // Both values stay -1 when the process's status cannot be read.
    qint64 resident = -1;
    qint64 peak = -1;
};

// The test application, serving removable-media.xml (or machine) on a socket of a private
// directory, with the options of controlapp.cpp.
class Application
{
public:
    // Starts the program without waiting for it: a test calls ready() before it relies on the
    // application. Another program may be named to run a copy of the application from elsewhere.
    explicit Application(const QString &socket, const QStringList &arguments = QStringList(),
                         const QString &machine = QStringLiteral("removable-media.xml"),
                         const QString &program = QStringLiteral(CORVANE_CONTROL_APP))
    {
        m_process.setProcessEnvironment(environmentFor(machine, socket));
        m_process.start(program, arguments);
    }
    ~Application()
    {
        // The application quits when its standard input closes. One that has not ended after 10 s
        // is killed, and the last wait collects it, so that QProcess is not destroyed with the
        // process still running.
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }

    // What is read here goes to m_out, so events printed right after "ready" are still there for
    // heard().
    bool ready() { return waitForText(m_process, m_out, "ready\n", false); }
    bool running() const { return m_process.state() == QProcess::Running; }
    Memory memory() const
    {
        // A line of this file looks like "VmRSS:    5120 kB": the text after the colon, trimmed
        // and cut at the first space, is 5120.
        QFile status(QStringLiteral("/proc/%1/status").arg(m_process.processId()));
        Memory memory;
        if (!status.open(QIODevice::ReadOnly))
            return memory;
        const QList<QByteArray> lines = status.readAll().split('\n');
        for (const QByteArray &line : lines) {
            const QByteArray value = line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0);
            if (line.startsWith("VmRSS:"))
                memory.resident = value.toLongLong();
            else if (line.startsWith("VmHWM:"))
                memory.peak = value.toLongLong();
        }
        return memory;
    }
    // The files the running application has mapped, its shared objects among them.
    QByteArray mappedFiles() const
    {
        QFile maps(QStringLiteral("/proc/%1/maps").arg(m_process.processId()));
        return maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
    }
    QString errors()
    {
        // Gives a message written just now up to 200 ms to arrive. Reading takes it away, so a
        // second call returns only what came later and a test that checks twice keeps the first
        // result.
        m_process.waitForReadyRead(200);
        return QString::fromUtf8(m_process.readAllStandardError());
    }
    // What the application heard since it was ready, one line each.
    QStringList heard()
    {
        // One wait of at most 100 ms, which ends with the first output. Tests therefore ask after
        // runTool() has returned, when the commands have been carried out.
        m_process.waitForReadyRead(100);
        // m_out is kept between calls, so each call returns the whole list from the start and not
        // just what is new.
        m_out += m_process.readAllStandardOutput();
        QStringList lines = QString::fromUtf8(m_out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        lines.removeAll(QStringLiteral("ready"));
        return lines;
    }

private:
    QProcess m_process;
    QByteArray m_out;
};

// What a finished corvane-hw left behind. The exit code is -1 when it crashed or was killed for
// taking too long, which no test expects.
struct Run
{
    int exitCode = -1;
    QStringList lines;
    QString errors;
};

// Runs corvane-hw to its end with the input as its whole standard input and collects both outputs.
// The two variables are taken out of its environment, so the machine it works on comes from the
// arguments alone.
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
    // The end of input after the last line is what ends a script read from standard input; without
    // it the tool would wait for more until the timeout.
    process.closeWriteChannel();
    Run run;
    // The event loop runs meanwhile, for the clients and servers of the test itself.
    QSignalSpy finished(&process, &QProcess::finished);
    // QProcess::waitForFinished() would block this thread's event loop: the endless server of
    // attachTakesBoundedLines() and the ping timer of idleClientsGiveWayToNewOnes() would stand
    // still while the tool waits for them.
    if (!finished.wait(60000)) {
        process.kill();
        process.waitForFinished();
        run.errors = programTimeoutMessage;
        return run;
    }
    // After a crash QProcess's exit code means nothing, so it is replaced by -1.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.lines = QString::fromUtf8(process.readAllStandardOutput())
                        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    run.errors = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// The full identifier of a device the scripts call by its short name: udi("stick") is the device
// written /org/nembra/corvane/fakehw/stick in a fragment.
QString udi(const char *name)
{
    return fakeUdi(name);
}

// A client that speaks the socket's protocol itself.
class Client
{
public:
    // Connects and reads the first line: the greeting, or why the application closes.
    bool open(const QString &path)
    {
        socket.connectToServer(path);
        if (!socket.waitForConnected(10000))
            return false;
        first = readLine();
        // When the application turns the client away, the reason stays in first under "error",
        // where the tests look for it.
        return first.contains(QStringLiteral("hello"));
    }
    // The next line as an object; an empty one when none comes.
    QJsonObject readLine()
    {
        qsizetype newline;
        // What the event loop read already is taken before anything is waited for.
        while (buffer += socket.readAll(), (newline = buffer.indexOf('\n')) < 0) {
            // A failed wait ends the search only when nothing is left unread, so lines that came
            // just before the connection closed are still returned. On a closed connection the
            // wait fails at once; an open one that stays silent costs 30 s.
            if (!socket.waitForReadyRead(30000) && socket.bytesAvailable() == 0)
                return QJsonObject();
        }
        // A line that is not a JSON object gives an empty object too, which callers take for the
        // end.
        const QJsonObject object = QJsonDocument::fromJson(buffer.left(newline)).object();
        // The rest stays in the buffer: of two lines that arrive together, the second is returned
        // by the next call without waiting.
        buffer.remove(0, newline + 1);
        return object;
    }
    // Sends a request and does not wait for its answer; call() does both.
    void send(const QString &name, const QJsonObject &args)
    {
        // The compact form has no line breaks, so the newline added here is the only one and ends
        // the request. The id is counted up in the same step: after the first request lastId is 1,
        // the id its answer carries.
        socket.write(QJsonDocument(QJsonObject{{"id", ++lastId}, {"call", name}, {"args", args}})
                             .toJson(QJsonDocument::Compact)
                     + '\n');
        socket.flush();
    }
    // The answer of a call; the events before it are left out.
    QJsonObject call(const QString &name, const QJsonObject &args)
    {
        send(name, args);
        while (true) {
            const QJsonObject object = readLine();
            // An event has no id and so reads as 0, which no request has, as ids start at 1.
            // Answers to earlier send() calls are skipped as well. The empty object of a closed or
            // silent connection is passed on, so the caller's check of a value fails instead of
            // this loop going on for ever.
            if (object.isEmpty() || object.value("id").toInt() == lastId)
                return object;
        }
    }

    QLocalSocket socket;
    // Bytes received and not yet returned as lines. The ping timer of
    // idleClientsGiveWayToNewOnes() appends to it directly, and readLine() finds them there.
    QByteArray buffer;
    QJsonObject first;
    // The id of the latest request and, as ids count up from 1, also the number of requests sent.
    int lastId = 0;
};

// A client that sends and never reads, of a plain socket, so that nothing reads ahead for it.
class StalledClient
{
public:
    explicit StalledClient(const QString &path)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        // The address has a fixed length; qstrncpy() cuts a longer path and ends the text with a
        // zero byte in either case.
        qstrncpy(address.sun_path, name.constData(), sizeof address.sun_path);
        m_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // A failed connection leaves -1, which isConnected() reports and the destructor passes
        // over.
        if (::connect(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~StalledClient()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // The object owns its descriptor; a copy would close it a second time. This is why the tests
    // hold these clients through unique_ptr.
    StalledClient(const StalledClient &) = delete;
    StalledClient &operator=(const StalledClient &) = delete;

    bool isConnected() const { return m_fd >= 0; }
    // A blocking write; one that took only some of the bytes counts as failed and is not
    // continued, which suits the short request lines sent here.
    bool send(const QByteArray &bytes)
    {
        return ::write(m_fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    }
    // Reads what has come, waiting for it; false at the end or after 30 s of nothing.
    bool readSome()
    {
        pollfd ready{m_fd, POLLIN, 0};
        // Zero means that 30 s passed and a negative value an error; both end the reading. A
        // closed connection counts as readable and is noticed by the read of no bytes below.
        if (poll(&ready, 1, 30000) <= 0)
            return false;
        // One call takes at most 64 KiB, so a test decides how much of a long reply is read and
        // how much stays with the application.
        char chunk[64 * 1024];
        const ssize_t got = ::read(m_fd, chunk, sizeof chunk);
        if (got <= 0)
            return false;
        m_read.append(chunk, qsizetype(got));
        return true;
    }
    // Everything read so far.
    const QByteArray &received() const { return m_read; }

private:
    int m_fd = -1;
    QByteArray m_read;
};

// A request line of the same form as those of Client::send(), for a StalledClient, which does not
// count ids: the caller gives one.
QByteArray request(int id, const char *call, const QJsonObject &args = QJsonObject())
{
    return QJsonDocument(QJsonObject{{"id", id}, {"call", call}, {"args", args}})
                   .toJson(QJsonDocument::Compact)
            + '\n';
}

// AddressSanitizer keeps freed memory in quarantine and pads every allocation: the bounds on
// the application's memory hold for a plain build only.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool memoryIsPlain = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// GCC defines a macro for this sanitizer, Clang answers through __has_feature. The question is
// nested in an #if of its own because a preprocessor that lacks __has_feature could not parse it
// in the same condition.
constexpr bool memoryIsPlain = false;
#else
constexpr bool memoryIsPlain = true;
#endif
#else
constexpr bool memoryIsPlain = true;
#endif

// For messages, with one decimal: 1536 KiB becomes "1.5".
QString mebibytes(qint64 kibibytes)
{
    return QString::number(double(kibibytes) / 1024, 'f', 1);
}

} // namespace

// QtTest calls init() before each test and each row of data, so every run has a directory and a
// socket path of its own. A slot named like a test with _data added fills the rows of that test.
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
    void linksOnTheWayToTheSocket();
    void servedFromTheStart();
    void attachFailsWhenTheApplicationQuits();

    void slowReadersOfABigSnapshot();
    void storedTextsAreLimited_data();
    void storedTextsAreLimited();
    void floodsStopAtTheirLimits();
    void idleClientsGiveWayToNewOnes();
    void unfinishedLineClosesItsConnection();
    void attachTakesBoundedLines();
    void attachRefusesAnotherUsersSocket();
    void socketModuleLoadedOnlyToServe();

private:
    // Just the path: whether a socket stands there depends on a program the test has started to
    // serve it.
    QString socketPath() const { return m_directory->filePath(QStringLiteral("control")); }
    // Replaced by init(); destroying the old directory object deletes the directory with
    // everything the previous run left in it.
    QScopedPointer<QTemporaryDir> m_directory;
};

void tst_Control::init()
{
    m_directory.reset(new QTemporaryDir);
    QVERIFY(m_directory->isValid());
    // The server refuses a directory others may write to, as the rows of unsafePathsRefused()
    // show, so the mode is set here outright.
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
    // The code is 1 and not a number of failures. Five lines of the script go wrong: the error
    // name 'Busy', the battery value 'volts', the eject of a device without a drive to open, the
    // fragment without a property and the plugging of a deleted device. The lines after each of
    // them still run.
    QCOMPARE(run.exitCode, 1);
    const QString photos = udi("usb_photos");
    // Each command is echoed after "> ", then come the events it caused, then its result. An
    // operation answers in two steps: "requested" at once and its Done event later. The lines for
    // 'volts' and for the eject show only an echo, as their complaints go to standard error.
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
    // The output is compared from its beginning here and from its end below. What stands between
    // the two lists, the echo of the long add-xml line, is not compared.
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

    // The same path is asked for twice: with the drive unplugged no device holds it, and after the
    // plug usb_photos does. The device of the last line does not exist.
    const QByteArray script = "mount usb_data\n"
                              "wait 100\n"
                              "battery battery energy 12.5\n"
                              "unplug usb --children\n"
                              "path /media/usb/photos/a.jpg\n"
                              "plug usb\n"
                              "path /media/usb/photos/a.jpg\n"
                              "mount nothing\n";
    // No script file is named, so the tool reads the commands from its standard input.
    const Run run = runTool({"attach", socketPath()}, script);
    QCOMPARE(run.exitCode, 1); // the last line names no device
    // Unplugging reports the children before their parent and plugging the parent before its
    // children, so an application does not meet a device whose parent is gone. The plug brings the
    // children back without being asked to.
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
    // Both complaints go to standard error, which is why the list above holds only the echoes of
    // the first path command and of the last mount.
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
    // Three lines: plain text, bytes that are not even valid UTF-8, and a well-formed request for
    // a call that does not exist.
    garbage.write("hello there\n\xff\xfe{]\n{\"call\": \"system\", \"args\": {\"udi\": 1}}\n");
    QByteArray answers;
    // The answers may come in pieces. Four lines are awaited: the greeting and one answer to each
    // of the three lines sent.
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
    // Ten bytes over the limit and no newline: the application has to act on the length alone,
    // before the line ends.
    overlong.write(QByteArray(Corvane::Backends::Fake::FakeControlServer::maxLineLength + 10, 'x'));
    // The macro runs the event loop, in which the closing is noticed. The reason was sent before
    // it and can still be read from the closed socket.
    QTRY_COMPARE_WITH_TIMEOUT(overlong.state(), QLocalSocket::UnconnectedState, 10000);
    QVERIFY(overlong.readAll().contains("line longer than"));

    // A client that vanishes mid-line, and one that never reads.
    {
        QLocalSocket vanishing;
        vanishing.connectToServer(socketPath());
        QVERIFY(vanishing.waitForConnected(5000));
        vanishing.write("{\"id\": 1, \"call\": \"unplug\", \"args\": {\"udi\": ");
        // abort() throws away what has not been written, so without this wait the application
        // might not see the half line at all.
        QVERIFY(vanishing.waitForBytesWritten(5000));
        vanishing.abort();
    }
    // This connection stays open until the test ends, so the attach below shares the application
    // with it.
    QLocalSocket silent;
    silent.connectToServer(socketPath());
    QVERIFY(silent.waitForConnected(5000));

    const Run run = runTool({"attach", socketPath()},
                            "set computer note still here\nunplug usb_photos\nplug usb_photos\n");
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.lines.contains("set " + udi("computer") + ": done"));
    QVERIFY(run.lines.contains("plug " + udi("usb_photos") + ": done"));
    QVERIFY(application.running());
    // The cut-off unplug request of the vanished client did nothing: one removal and one addition
    // are heard, both from the script. The property that was set has no line, as the application
    // does not print property changes.
    QCOMPARE(application.heard(), QStringList({"removed usb_photos", "added usb_photos"}));
}

void tst_Control::monitorPrintsEveryEventOnce()
{
    Application application(socketPath());
    QVERIFY(application.ready());

    QProcess monitor;
    // The empty socket path keeps the monitor from serving a machine itself; it is to watch the
    // application named by --attach.
    monitor.setProcessEnvironment(environmentFor(QStringLiteral("removable-media.xml"), QString()));
    monitor.start(QStringLiteral(CORVANE_HW_PROGRAM),
                  {"monitor", "--json", "--attach", socketPath()});
    QByteArray errors;
    // The monitor says "watching" when it is set up. A script started earlier could cause events
    // the monitor would miss.
    QVERIFY(waitForText(monitor, errors, "watching", true));

    const Run run = runTool({"attach", socketPath()},
                            "result dvd eject DeviceBusy 0 tray held\n"
                            "eject dvd\n"
                            "wait 50\n"
                            "charge-level battery 20\n"
                            "condition usb overheat hot\n"
                            "unmount usb_photos\n");
    QCOMPARE(run.exitCode, 0);
    // The end of attach does not mean that the monitor, another process, has printed the last
    // events; it gets a moment to do so.
    QTest::qWait(200);
    // Sends SIGTERM, on which the monitor is to end in good order, with code 0.
    monitor.terminate();
    QVERIFY(monitor.waitForFinished(10000));
    QCOMPARE(monitor.exitStatus(), QProcess::NormalExit);
    QCOMPARE(monitor.exitCode(), 0);
    // A monitor without a query asks for every event; the application parses nothing.
    const QString applicationErrors = application.errors();
    QVERIFY2(!applicationErrors.contains("predicate parser"), qPrintable(applicationErrors));

    // The events are compared as one whole list, so an event that is printed twice, left out or
    // out of order fails the test.
    QStringList events;
    const QList<QByteArray> lines = monitor.readAllStandardOutput().split('\n');
    for (const QByteArray &line : lines) {
        if (line.isEmpty())
            continue;
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        QVERIFY2(QDateTime::fromString(object.value("time").toString(), Qt::ISODateWithMs)
                         .isValid(),
                 line.constData());
        // Joins the event, the last section of the udi and, where there is one, the error. The
        // object of a refused eject with the event "ejectDone", a udi ending in /dvd, the error
        // "DeviceBusy" and the data "tray held" becomes "ejectDone dvd DeviceBusy tray held".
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
    // Here the socket path goes to the monitor itself, which takes the place of the application.
    monitor.setProcessEnvironment(environmentFor(QStringLiteral("removable-media.xml"),
                                                 socketPath()));
    // The query limits what is printed: the script also unmounts usb_photos, and no line for that
    // may appear among the events.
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
    // SIGINT, as Ctrl+C sends it, where monitorPrintsEveryEventOnce() uses SIGTERM; both must end
    // the monitor with code 0.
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
    // The second application starts after the first is ready, so it is settled which of them holds
    // the socket.
    QVERIFY(first.ready());
    Application second(socketPath());
    QVERIFY(second.ready());
    QVERIFY2(second.errors().contains("another process serves it"), "no warning");

    const Run run = runTool({"attach", socketPath()}, "unplug battery\n");
    QCOMPARE(run.exitCode, 0);
    // Each application has a machine of its own; the unplug reaches the one that serves the socket
    // and leaves the other's battery plugged.
    QCOMPARE(first.heard(), QStringList({"removed battery"}));
    QCOMPARE(second.heard(), QStringList());
}

void tst_Control::unsafePathsRefused_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("problem");

    // QtTest fills the rows before init() makes the directory of a row, so its path is not known
    // here. The '@' stands for it and is replaced in the test.
    QTest::newRow("relative path") << "control" << "not absolute";
    QTest::newRow("missing directory") << "@/missing/control" << "does not exist";
    QTest::newRow("directory others may write to") << "@/open/control" << "others may write";
    QTest::newRow("a file that is not a socket") << "@/file" << "is not a socket";
}

void tst_Control::unsafePathsRefused()
{
    QFETCH(QString, path);
    QFETCH(QString, problem);

    // The open directory and the ordinary file are made for every row, whichever of them its path
    // uses.
    QDir directory(m_directory->path());
    QVERIFY(directory.mkdir(QStringLiteral("open")));
    // The mode given at creation is reduced by the process's umask; chmod() sets write permission
    // for others whatever the umask is.
    QVERIFY(chmod(QFile::encodeName(directory.filePath(QStringLiteral("open"))).constData(),
                  0777) == 0);
    QFile file(directory.filePath(QStringLiteral("file")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("precious\n");
    file.close();
    path.replace(QLatin1Char('@'), m_directory->path());

    // The rule is asked for directly first, then its effect is seen on an application and on the
    // tool.
    QVERIFY(Corvane::Backends::Fake::FakeControlServer::pathProblem(path).contains(problem));

    // The application warns, says what to do, and runs on without the socket.
    Application application(path);
    QVERIFY(application.ready());
    const QString errors = application.errors();
    QVERIFY2(errors.contains("not serving the fake machine on " + path) && errors.contains(problem),
             qPrintable(errors));
    // The refusal must leave the file as it was. A server that cleared its path before listening
    // would have destroyed it.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("precious\n"));
    // Nobody listens on the path, so the tool fails when connecting, whatever is wrong with the
    // path.
    const Run run = runTool({"attach", path}, "list\n");
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.errors.contains("cannot connect"), qPrintable(run.errors));
}

void tst_Control::linksOnTheWayToTheSocket()
{
    using Corvane::Backends::Fake::FakeControlServer;
    QDir directory(m_directory->path());
    QVERIFY(directory.mkdir(QStringLiteral("own")));
    QVERIFY(QFile::setPermissions(directory.filePath(QStringLiteral("own")),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // The link's target is relative and is resolved in the directory the link stands in, so "mine"
    // leads to "own" beside it.
    QVERIFY(QFile::link(QStringLiteral("own"), directory.filePath(QStringLiteral("mine"))));
    // A link of one's own leads to the directory as the directory itself does.
    QCOMPARE(FakeControlServer::pathProblem(directory.filePath(QStringLiteral("mine/control"))),
             QString());
    // Only root may give a link to another user. The check of one's own link above runs for
    // everybody.
    if (geteuid() != 0)
        QSKIP("a link of another user needs root to be made");

    const QString foreign = directory.filePath(QStringLiteral("foreign"));
    QVERIFY(QFile::link(QStringLiteral("own"), foreign));
    // lchown() changes the owner of the link itself; chown() would follow it and give away the
    // directory "own".
    QVERIFY(lchown(QFile::encodeName(foreign).constData(), 65534, 65534) == 0);
    // Another user's link is refused where it stands, also behind a link of one's own.
    QVERIFY(QFile::link(QStringLiteral("foreign"), directory.filePath(QStringLiteral("chain"))));
    // The message names the link that belongs to the other user in both cases. For "chain", which
    // leads to "foreign" and from there to "own", the path is followed link by link until the
    // foreign one is met.
    const QString problem = "the path goes through the symbolic link " + foreign
            + ", which belongs to another user";
    QVERIFY(FakeControlServer::pathProblem(foreign + "/control").contains(problem));
    QVERIFY(FakeControlServer::pathProblem(directory.filePath(QStringLiteral("chain/control")))
                    .contains(problem));

    Application application(foreign + "/control");
    QVERIFY(application.ready());
    QVERIFY2(application.errors().contains(problem), "no warning");
    // The foreign link leads to "own", so a socket made in spite of the warning would be found
    // here.
    QVERIFY(!QFileInfo::exists(directory.filePath(QStringLiteral("own/control"))));
}

void tst_Control::servedFromTheStart()
{
    // The application makes no device call of its own: its machine is served all the same.
    Application application(socketPath(), {"--idle"});
    QVERIFY(application.ready());
    // With --idle the application prints "ready" before its event loop starts, so the socket may
    // appear a little later and is waited for.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socketPath()), 30000);
    const Run run = runTool({"attach", socketPath()}, "unplug battery\nlist\n");
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.lines.contains("unplug " + udi("battery") + ": done"), qPrintable(run.errors));
    QVERIFY(run.lines.contains(udi("usb") + "  USB drive  GenericInterface,Block,StorageDrive"));
}

void tst_Control::attachFailsWhenTheApplicationQuits()
{
    // The application ends in the middle of the command, before it answers.
    Application application(socketPath(), {"--exit-on-addition"});
    QVERIFY(application.ready());
    const Run run = runTool({"attach", socketPath()},
                            "add-xml <device udi=\"/org/nembra/corvane/fakehw/stick\"><property "
                            "key=\"name\">Stick</property></device>\n");
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.errors.contains("add-xml: the application quit: its connection closed before "
                                 "it answered"),
             qPrintable(run.errors));
    // A refusal would be an answer from the application, and none came; the tool must not print
    // one.
    QCOMPARE(run.lines.filter("refused"), QStringList());
}

void tst_Control::slowReadersOfABigSnapshot()
{
    // 20,000 devices of a kilobyte each: a snapshot of over 20 MB (a tenth under valgrind,
    // with CORVANE_TEST_SMALL).
    const int count = qEnvironmentVariableIsSet("CORVANE_TEST_SMALL") ? 2000 : 20000;
    // An absolute path, which environmentFor() hands to the application unchanged.
    const QString machine = m_directory->filePath(QStringLiteral("big.xml"));
    {
        QFile file(machine);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray blob(1000, 'x');
        file.write("<machine>\n<device udi=\"/org/nembra/corvane/fakehw/computer\">"
                   "<property key=\"name\">Computer</property></device>\n");
        // The number is padded to five digits, so the devices are d00000, d00001 and so on, all
        // children of the one computer.
        for (int i = 0; i < count; ++i)
            file.write(QStringLiteral("<device udi=\"/org/nembra/corvane/fakehw/d%1\"><property "
                                      "key=\"parent\">/org/nembra/corvane/fakehw/computer"
                                      "</property><property key=\"blob\">")
                               .arg(i, 5, 10, QLatin1Char('0'))
                               .toUtf8()
                       + blob + "</property></device>\n");
        file.write("</machine>\n");
    }
    Application application(socketPath(), {"--quiet"}, machine);
    QVERIFY(application.ready());
    Client other;
    QVERIFY(other.open(socketPath()));
    const QJsonObject describe{{"udi", udi("computer")}};
    QVERIFY(other.call("describe", describe).value("plugged").toBool());
    // Measured after the first answered call, so the loaded machine and one served client are
    // already in the figure the later bound starts from.
    const Memory idle = application.memory();

    // Fourteen clients ask for the snapshot, half of them in parts, and read no more than its
    // beginning: each reply is under way.
    std::vector<std::unique_ptr<StalledClient>> readers;
    // With the client above these are fifteen connections, one fewer than the sixteen
    // idleClientsGiveWayToNewOnes() shows the application to take. Readers with an even number ask
    // for one long line, those with an odd number for parts.
    for (int i = 0; i < 14; ++i) {
        readers.push_back(std::make_unique<StalledClient>(socketPath()));
        QVERIFY(readers.back()->isConnected());
        QVERIFY(readers.back()->send(request(1, "snapshot", {{"inParts", i % 2 == 1}})));
    }
    // With 64 KiB of each reply read it is certain that the application has begun to write it.
    // After that nobody reads, and the rest has to wait on its side.
    for (const auto &reader : readers) {
        while (reader->received().size() < 64 * 1024)
            QVERIFY(reader->readSome());
    }

    // The application answers another client meanwhile, and its events wait beside the
    // replies.
    QVERIFY(other.call("describe", describe).value("plugged").toBool());
    // The change is made while the replies are waiting, so its event is queued behind each of
    // them. readWhole() uses that event as the mark that the reply is complete.
    QVERIFY(other.call("setProperty", {{"udi", udi("computer")}, {"key", "note"}, {"value", "x"}})
                    .value("ok")
                    .toBool());
    const Memory pressed = application.memory();

    // Read at last, each form holds the whole machine; the other client is answered while
    // the application writes it.
    // The event of the property set while the replies were under way comes after each.
    qint64 slowest = 0;
    // Reads a reply to the end in steps of 4 MiB, at least 64 reads of at most 64 KiB, and asks
    // the other client something after each step. The longest time to such an answer is printed at
    // the end and has no bound of its own.
    const auto readWhole = [&](StalledClient &reader) {
        while (!reader.received().contains("propertyChanged")) {
            const qsizetype before = reader.received().size();
            while (reader.received().size() < before + 4 * 1024 * 1024
                   && !reader.received().contains("propertyChanged") && reader.readSome()) {
            }
            QElapsedTimer answer;
            answer.start();
            if (!other.call("describe", describe).value("plugged").toBool())
                break;
            slowest = qMax(slowest, answer.elapsed());
            // Nothing was read in this step, because the connection ended or was silent for 30 s;
            // without this the loop would not end. The checks after it then find the reply
            // incomplete.
            if (reader.received().size() == before)
                break;
        }
        return reader.received();
    };
    // The first three lines are the greeting, the reply and the event of the property set
    // meanwhile.
    const QList<QByteArray> whole = readWhole(*readers.at(0)).split('\n');
    QVERIFY2(whole.size() >= 3, "the reply did not end");
    const QJsonObject reply = QJsonDocument::fromJson(whole.at(1)).object();
    QCOMPARE(reply.value("ok"), QJsonValue(true));
    QCOMPARE(reply.value("machineFile").toString(), machine);
    const QString text = reply.value("machine").toString();
    QCOMPARE(QJsonDocument::fromJson(whole.at(2)).object().value("event"),
             QJsonValue("propertyChanged"));

    QString parts;
    // The lines that hold a "part" are joined in the order they came. The line with "ok" tells the
    // machine's file instead, and the greeting and the event have neither key.
    const QList<QByteArray> partLines = readWhole(*readers.at(1)).split('\n');
    for (const QByteArray &line : partLines) {
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        if (object.contains("part"))
            parts += object.value("part").toString();
        else if (object.contains("ok"))
            QCOMPARE(object.value("machineFile").toString(), machine);
    }
    // Both snapshots were asked for before the property was set, so the two forms have to give the
    // same text.
    QCOMPARE(parts, text);
    QXmlStreamReader xml(text);
    int devices = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("device"))
            ++devices;
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    // The generated devices and the computer they hang on.
    QCOMPARE(devices, count + 1);

    // Every client has up to 4 MiB of output queued, whatever the size of the machine.
    const Memory after = application.memory();
    qInfo("snapshot of %s MB: idle %s MiB; 14 readers stalled %s MiB; peak %s MiB; slowest "
          "answer to another client while a snapshot was written: %lld ms",
          qPrintable(QString::number(text.size() / 1e6, 'f', 1)), qPrintable(mebibytes(idle.resident)),
          qPrintable(mebibytes(pressed.resident)), qPrintable(mebibytes(after.peak)), slowest);
    // In KiB: 16 clients with 4 MiB each are 65536 KiB, or 64 MiB, above the idle size. Fourteen
    // replies of 20 MB each, held whole, would take about 280 MB and go over it.
    QVERIFY2(!memoryIsPlain || after.peak <= idle.resident + 16 * 4 * 1024,
             qPrintable(QStringLiteral("peak %1 MiB, idle %2 MiB")
                                .arg(mebibytes(after.peak), mebibytes(idle.resident))));
}

void tst_Control::storedTextsAreLimited_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QJsonObject>("args");

    // Longer than the 32768 characters a stored text may have. Each row brings it in through
    // another call, as each of them stores texts.
    const QString longText(40000, QLatin1Char('x'));
    QTest::newRow("a property value") << "setProperty"
            << QJsonObject{{"udi", udi("computer")}, {"key", "note"}, {"value", longText}};
    QTest::newRow("a lock reason") << "lock"
            << QJsonObject{{"udi", udi("usb")}, {"reason", longText}};
    QTest::newRow("error data") << "setOperationResult"
            << QJsonObject{{"udi", udi("usb_data")}, {"operation", "setup"},
                           {"error", "PermissionDenied"}, {"errorData", longText}};
    QTest::newRow("a new device's value") << "addDevice"
            << QJsonObject{{"udi", udi("stick")}, {"properties", QJsonObject{{"name", longText}}}};
    QTest::newRow("a value in a fragment") << "addDevices"
            << QJsonObject{{"fragment", "<device udi=\"" + udi("stick") + "\"><property "
                                        "key=\"name\">" + longText + "</property></device>"}};
}

void tst_Control::storedTextsAreLimited()
{
    QFETCH(QString, call);
    QFETCH(QJsonObject, args);

    Application application(socketPath());
    QVERIFY(application.ready());
    Client client;
    QVERIFY(client.open(socketPath()));
    const QJsonObject refused = client.call(call, args);
    QCOMPARE(refused.value("ok"), QJsonValue(false));
    QVERIFY2(refused.value("error").toString().contains(
                     "a text of 40000 characters; the control socket stores values, lock "
                     "reasons and error data of at most 32768 characters"),
             qPrintable(refused.value("error").toString()));
    // A refused call changes nothing: in the rows that add a device no "added" line may appear.
    QCOMPARE(application.heard(), QStringList());

    // A text within the limit is stored.
    QJsonObject shorter = QJsonDocument::fromJson(QJsonDocument(args).toJson().replace(
                                  QByteArray(40000, 'x'), QByteArray(32768, 'x')))
                                  .object();
    // Exactly 32768 characters, so the limit itself is allowed. The replacement works on the JSON
    // text of the arguments and so finds the long text in whichever field the row put it. The
    // stick of the adding rows does not exist yet, as the first call was refused.
    QCOMPARE(client.call(call, shorter).value("ok"), QJsonValue(true));
}

void tst_Control::floodsStopAtTheirLimits()
{
    Application application(socketPath(), {"--quiet"});
    QVERIFY(application.ready());
    Client client;
    QVERIFY(client.open(socketPath()));
    const Memory idle = application.memory();

    // Values of 30,000 characters under keys of their own, until the store is full.
    const QString value(30000, QLatin1Char('v'));
    // Stores the value under a key made from the number and returns the whole answer, so that the
    // loop below can keep the refusal.
    const auto setNote = [&](int note) {
        return client.call("setProperty", {{"udi", udi("computer")},
                                           {"key", QStringLiteral("note%1").arg(note)},
                                           {"value", value}});
    };
    // Counts the stored values note0, note1 and so on, and ends as the number of the first key
    // refused. With 64 MiB, or 67108864 bytes, and 60000 bytes for a value, about 1118 fit.
    int stored = 0;
    QJsonObject refused;
    // The bound of 5000 ends the loop if the application refuses nothing; the check of the message
    // after it then fails.
    while (stored < 5000 && (refused = setNote(stored)).value("ok").toBool())
        ++stored;
    QVERIFY2(refused.value("error").toString().contains("may take at most 64.0 MiB; remove "
                                                        "properties or delete devices"),
             qPrintable(refused.value("error").toString()));
    // About 64 MiB at two bytes a character: a thousand values and more.
    QVERIFY2(stored > 1000, qPrintable(QString::number(stored)));
    // A value removed makes room for another, and only for one.
    QVERIFY(client.call("removeProperty", {{"udi", udi("computer")}, {"key", "note0"}})
                    .value("ok")
                    .toBool());
    // The key that was refused before now fits into the room of note0. Stored from here on are
    // note1 up to this one, which the loop further down removes.
    QVERIFY(setNote(stored).value("ok").toBool());
    QVERIFY(!setNote(stored + 1).value("ok").toBool());
    // The shell tells the application's reason.
    const Run run = runTool({"attach", socketPath()},
                            "set computer more " + value.toUtf8() + '\n');
    // The echoed command has the short name "computer", so a search for the full identifier finds
    // the result line and not the echo.
    const QString told = run.lines.filter("set " + udi("computer")).value(0);
    QVERIFY2(told.startsWith("set " + udi("computer") + ": refused: the texts stored through "
                             "the control socket take ")
                     && told.endsWith("and they may take at most 64.0 MiB; remove properties or "
                                      "delete devices added through it to make room"),
             qPrintable(told));
    // Taken while the store is full, before the texts are removed again.
    const Memory texts = application.memory();
    // With all of them removed, all the room is back for what follows.
    for (int note = 1; note <= stored; ++note)
        QVERIFY(client.call("removeProperty", {{"udi", udi("computer")},
                                               {"key", QStringLiteral("note%1").arg(note)}})
                        .value("ok")
                        .toBool());

    // Devices, 500 to a fragment, until the machine holds as many added ones as it takes.
    int added = 0;
    QJsonObject last;
    // Forty fragments would be 20000 devices, twice the limit, so the loop is meant to end by a
    // refusal: twenty fragments fill the machine and the next one is turned away.
    for (int fragment = 0; fragment < 40; ++fragment) {
        QString devices;
        for (int i = 0; i < 500; ++i)
            devices += QStringLiteral("<device udi=\"/org/nembra/corvane/fakehw/added%1_%2\">"
                                      "<property key=\"name\">Added</property></device>")
                               .arg(fragment)
                               .arg(i);
        last = client.call("addDevices", {{"fragment", devices}});
        if (!last.value("ok").toBool())
            break;
        // Counts the devices the application says it added, not those that were sent.
        added += int(last.value("udis").toArray().size());
    }
    QCOMPARE(added, 10000);
    QVERIFY2(last.value("error").toString().contains("the machine holds 10000 devices added "
                                                     "through the control socket, and it takes "
                                                     "at most 10000"),
             qPrintable(last.value("error").toString()));
    const QJsonObject stick{{"udi", udi("stick")}, {"properties", QJsonObject{{"name", "S"}}}};
    // A single device counts against the same limit as those of fragments, and one removed makes
    // room for one.
    QVERIFY(!client.call("addDevice", stick).value("ok").toBool());
    QVERIFY(client.call("removeDevice", {{"udi", udi("added0_0")}}).value("ok").toBool());
    QVERIFY(client.call("addDevice", stick).value("ok").toBool());
    // The machine's own devices have come through both floods.
    QVERIFY(client.call("describe", {{"udi", udi("battery")}}).value("plugged").toBool());

    // The peak covers both floods, although the texts were gone before the devices came. The bound
    // below is in KiB: twice the idle size, 2 * 64 * 1024 = 131072 for the texts, and 10000 * 16 =
    // 160000 for the devices at 16 KiB each.
    const Memory after = application.memory();
    qInfo("floods: idle %s MiB; with %d values of 30,000 characters %s MiB; with 10,000 devices "
          "more, peak %s MiB",
          qPrintable(mebibytes(idle.resident)), stored + 1, qPrintable(mebibytes(texts.resident)),
          qPrintable(mebibytes(after.peak)));
    // The texts at two bytes a character, and each added device with its facades.
    QVERIFY2(!memoryIsPlain || after.peak <= 2 * idle.resident + 2 * 64 * 1024 + 10000 * 16,
             qPrintable(QStringLiteral("peak %1 MiB, idle %2 MiB")
                                .arg(mebibytes(after.peak), mebibytes(idle.resident))));
}

void tst_Control::idleClientsGiveWayToNewOnes()
{
    // The environment names no socket here; --serve makes the application set up the server
    // itself, with a busy time of 2500 ms.
    Application application(QString(), {"--quiet", "--serve", socketPath(), "--busy-ms", "2500"});
    QVERIFY(application.ready());

    // Sixteen clients, each asking something every 100 ms: all busy.
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < 16; ++i) {
        clients.push_back(std::make_unique<Client>());
        QVERIFY(clients.back()->open(socketPath()));
    }
    // How many of the first clients the timer keeps busy. The timer's function refers to this
    // variable, so setting it to 1 later silences the others from the next tick on.
    int pinging = int(clients.size());
    QTimer pings;
    QObject::connect(&pings, &QTimer::timeout, [&] {
        for (int i = 0; i < pinging; ++i) {
            clients.at(i)->send("describe", {{"udi", udi("computer")}});
            // What has arrived is moved to the buffer unread; the lines are looked at when the
            // test is over with its pings.
            clients.at(i)->buffer += clients.at(i)->socket.readAll();
        }
    });
    // The timer fires only while an event loop runs, as in runTool() and QTest::qWait(); the
    // blocking calls of Client hold it up. They have to stay short against the busy time of 2500
    // ms.
    pings.start(100);

    Client refused;
    QVERIFY(!refused.open(socketPath()));
    QCOMPARE(refused.first.value("error").toString(),
             "too many clients: 16 connected, all busy; try again when one of them is done");
    // The tool is turned away for the same reason as the plain client and passes the application's
    // words on.
    Run run = runTool({"attach", socketPath()}, "list\n");
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.errors.contains("corvane-hw: the application at " + socketPath()
                                 + " refused the connection: too many clients: 16 connected, "
                                   "all busy"),
             qPrintable(run.errors));

    // All but the first go quiet: the one quiet longest gives its place to a new client.
    pinging = 1;
    // Asked again until the quiet ones are idle long enough; each refusal says why.
    std::unique_ptr<Client> newcomer;
    const QDeadlineTimer deadline(30000);
    while (!newcomer) {
        // A refused connection is closed, so every attempt needs a new client; the old one goes at
        // the end of the turn.
        auto candidate = std::make_unique<Client>();
        if (candidate->open(socketPath())) {
            newcomer = std::move(candidate);
            break;
        }
        // A refusal for any other reason fails the test at once instead of being tried again.
        QVERIFY2(candidate->first.value("error").toString().startsWith("too many clients"),
                 qPrintable(candidate->first.value("error").toString()));
        QVERIFY(!deadline.hasExpired());
        // Waiting in the event loop keeps the pings of the first client going; with a plain sleep
        // it would fall idle like the others.
        QTest::qWait(50);
    }
    // And attach takes the place of the next one.
    run = runTool({"attach", socketPath()}, "unplug battery\nplug battery\n");
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.lines.contains("plug " + udi("battery") + ": done"));

    pings.stop();
    const auto closed = [&clients] {
        int count = 0;
        for (const auto &client : clients)
            count += client->socket.state() == QLocalSocket::UnconnectedState;
        return count;
    };
    // Two of the sixteen have given way: one to the newcomer and one to attach. The macro runs the
    // event loop, in which the closings are noticed.
    QTRY_COMPARE_WITH_TIMEOUT(closed(), 2, 10000);
    QStringList reasons;
    // The first client is left out, as it was busy all the time; it is looked at by itself below.
    for (int i = 1; i < 16; ++i) {
        Client &client = *clients.at(i);
        if (client.socket.state() != QLocalSocket::UnconnectedState)
            continue;
        // Lines received before the closing can still be read, the reason among them. readLine()
        // then returns at once when no whole line is left, as the socket is closed.
        client.buffer += client.socket.readAll();
        QJsonObject line;
        while (!(line = client.readLine()).isEmpty()) {
            // The reason for a closing answers no request and has no id, unlike the error answer
            // to a call. The details in brackets are cut off before the comparison.
            if (line.contains("error") && !line.contains("id"))
                reasons.append(line.value("error").toString().section(" (", 0, 0));
        }
    }
    QCOMPARE(reasons, QStringList(2, "this connection was idle longest"));
    // The busy one kept its place, and every question it asked was answered.
    Client &busy = *clients.front();
    QCOMPARE(busy.socket.state(), QLocalSocket::ConnectedState);
    int answers = 0;
    // Answers are the lines with an id, and lastId is the number of questions sent. The events of
    // the battery being unplugged and plugged stand among them and add nothing to the count.
    while (answers < busy.lastId) {
        const QJsonObject line = busy.readLine();
        if (line.isEmpty())
            break;
        answers += line.contains("id");
    }
    QCOMPARE(answers, busy.lastId);
}

void tst_Control::unfinishedLineClosesItsConnection()
{
    Application application(QString(),
                            {"--quiet", "--serve", socketPath(), "--unfinished-line-ms", "300"});
    QVERIFY(application.ready());
    Client halfway;
    QVERIFY(halfway.open(socketPath()));
    // The line stops in the middle of a word and has no newline, so the application is left
    // waiting for the rest.
    halfway.socket.write("{\"id\": 1, \"call\": \"desc");
    QVERIFY(halfway.socket.waitForBytesWritten(5000));
    // No request was completed, so the next line after the greeting can only be the reason for the
    // closing.
    const QJsonObject reason = halfway.readLine();
    QVERIFY2(reason.value("error").toString().startsWith("a line was begun and did not grow for "
                                                         "0.3 s; connection closed"),
             qPrintable(reason.value("error").toString()));
    QTRY_COMPARE_WITH_TIMEOUT(halfway.socket.state(), QLocalSocket::UnconnectedState, 10000);

    // Closing one connection leaves the application open to others.
    Client other;
    QVERIFY(other.open(socketPath()));
    QVERIFY(other.call("describe", {{"udi", udi("usb")}}).value("plugged").toBool());
}

void tst_Control::attachTakesBoundedLines()
{
    // A server that greets with a line that never ends.
    QLocalServer endless;
    // The test serves the socket itself here, in its own event loop; no application is started.
    QVERIFY(endless.listen(socketPath()));
    // Bytes handed to the socket, which are more than the tool has read: some wait in buffers on
    // the way. The bound of 24 MiB therefore leaves 8 MiB above the 16 MiB the tool takes for a
    // line.
    qint64 sent = 0;
    const QByteArray chunk(1024 * 1024, 'x');
    QObject::connect(&endless, &QLocalServer::newConnection, [&] {
        QLocalSocket *socket = endless.nextPendingConnection();
        const auto more = [socket, &sent, &chunk] {
            // The next piece is written only when the one before has left the socket's own buffer.
            // Otherwise the count would run ahead of what the tool takes.
            if (socket->state() == QLocalSocket::ConnectedState && socket->bytesToWrite() < 1) {
                socket->write(chunk);
                sent += chunk.size();
            }
        };
        // Each piece written calls for the next, so the line grows for as long as the tool reads;
        // the call below starts the chain.
        QObject::connect(socket, &QLocalSocket::bytesWritten, socket, more);
        more();
    });
    const Run run = runTool({"attach", socketPath()}, "list\n");
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.errors.contains("cannot attach to " + socketPath() + ": the other end sent a "
                                 "line longer than 16 MiB"),
             qPrintable(run.errors));
    // What the tool read, with what the sockets' buffers held.
    QVERIFY2(sent <= 24 * 1024 * 1024, qPrintable(QString::number(sent)));
}

void tst_Control::attachRefusesAnotherUsersSocket()
{
    // Only root can start a process as another user.
    if (geteuid() != 0)
        QSKIP("a server of another user needs root to be started");
    // The other user reaches its directory through the test's own.
    QVERIFY(chmod(QFile::encodeName(m_directory->path()).constData(), 0711) == 0);
    const QString directory = m_directory->filePath(QStringLiteral("theirs"));
    QVERIFY(QDir().mkdir(directory));
    // The server binds its socket as user 65534 and so must be able to write to this directory.
    QVERIFY(chown(QFile::encodeName(directory).constData(), 65534, 65534) == 0);
    const QString path = directory + "/control";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address is filled in before fork(), so that the child gets by with plain system calls
    // and needs nothing of Qt.
    qstrncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof address.sun_path);

    // The server, as user 65534, tells how many bytes its first client sent it.
    int report[2];
    QVERIFY(pipe(report) == 0);
    const pid_t server = fork();
    // The child leaves through _exit() on every way out, so it does not go on with the test or run
    // the cleanup that belongs to the parent.
    if (server == 0) {
        ::close(report[0]);
        const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
        // The group is changed first, since the process has no right to change it once it has
        // given up root. The socket is bound after both, so that it belongs to the other user.
        if (setgid(65534) != 0 || setuid(65534) != 0
            || bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || listen(listener, 1) != 0)
            _exit(2);
        // Tells the parent that the socket is listening; a tool started before that would find
        // nobody to connect to.
        const char ready = 'r';
        if (::write(report[1], &ready, 1) != 1)
            _exit(2);
        const int connection = accept(listener, nullptr, nullptr);
        char buffer[256];
        ssize_t got;
        unsigned char total = 0;
        // Counts until the tool closes its connection. The sum has to fit one byte and stops at
        // 255: with 250 counted and 10 more read, 10 is greater than 5 and the total becomes 255.
        while ((got = ::read(connection, buffer, sizeof buffer)) > 0)
            total = got > 255 - total ? 255 : (unsigned char)(total + got);
        if (::write(report[1], &total, 1) != 1)
            _exit(2);
        _exit(0);
    }
    ::close(report[1]);
    // fork() gives a negative value on failure and 0 in the child, which does not come this far.
    QVERIFY(server > 0);
    char ready = 0;
    pollfd readable{report[0], POLLIN, 0};
    // The parent has closed its own writing end, so a child that fails early ends the pipe: the
    // read then returns 0 and the test stops here instead of waiting on.
    QVERIFY(poll(&readable, 1, 30000) == 1 && ::read(report[0], &ready, 1) == 1);

    const Run run = runTool({"attach", path}, "unplug battery\n");
    // Starts at a value other than 0, so that a report that did not come cannot pass for "nothing
    // was sent".
    unsigned char received = 255;
    QVERIFY(poll(&readable, 1, 30000) == 1 && ::read(report[0], &received, 1) == 1);
    ::close(report[0]);
    int status = 0;
    // Collects the child, which would otherwise remain as a zombie for as long as the test program
    // runs.
    QCOMPARE(waitpid(server, &status, 0), server);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.errors.contains(path + " is served by a process of another user (uid 65534), "
                                 "not by an application of yours; nothing was sent to it"),
             qPrintable(run.errors));
    // The tool has to find out who serves the socket before it writes its first byte.
    QCOMPARE(int(received), 0);
}

// Qt's network module comes with the socket's module, only into an application that serves a
// socket; one whose module is missing warns, says what to do, and runs on without the socket.
void tst_Control::socketModuleLoadedOnlyToServe()
{
    {
        // The extra parentheses make this an object; without them the line would declare a
        // function. The empty socket path means that the application is told to serve nothing.
        Application plain((QString()));
        QVERIFY(plain.ready());
        const QByteArray maps = plain.mappedFiles();
        // An unreadable list would be empty and would pass the next check without showing
        // anything.
        QVERIFY(!maps.isEmpty());
        QVERIFY2(!maps.contains("libQt6Network") && !maps.contains("fakecontrol"), maps.constData());
    }
    {
        Application serving(socketPath());
        QVERIFY(serving.ready());
        const QByteArray maps = serving.mappedFiles();
        QVERIFY2(maps.contains("libQt6Network") && maps.contains("fakecontrol"), maps.constData());
        // The mapped module also works: a command goes through it and reaches the application's
        // own facades.
        QCOMPARE(runTool({"attach", socketPath()}, "unplug battery\n").exitCode, 0);
        QCOMPARE(serving.heard(), QStringList({"removed battery"}));
    }
    // A copy of the application outside the build tree finds no module beside it.
    const QString copy = m_directory->filePath(QStringLiteral("bin/controlapp"));
    QVERIFY(QDir(m_directory->path()).mkdir(QStringLiteral("bin")));
    // QFile::copy() copies the permissions too, so the copy can be run.
    QVERIFY(QFile::copy(QStringLiteral(CORVANE_CONTROL_APP), copy));
    Application moved(socketPath(), QStringList(), QStringLiteral("removable-media.xml"), copy);
    QVERIFY(moved.ready());
    const QString errors = moved.errors();
    QVERIFY2(errors.contains("not serving the fake machine on " + socketPath())
                     && errors.contains("module") && errors.contains("install it"),
             qPrintable(errors));
    // Without the module nothing is left at the path, and the application has not ended over it.
    QVERIFY(!QFileInfo::exists(socketPath()));
    QVERIFY(moved.running());
}

CORVANE_TEST(tst_Control)
#include "tst_control.moc"
