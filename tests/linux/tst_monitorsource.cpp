// SPDX-License-Identifier: MIT
// Which uevents the Linux backend listens to: udev's while a udev daemon answers on its control
// socket, the kernel's otherwise, also when a stopped daemon left its folder behind.
#include "backends/linux/linuxmanager.h"

#include "../common/testregistry.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

using Corvane::Backends::Linux::LinuxManager;

namespace {

// A socket bound at path; it listens when listening is true, else it is closed again, which
// leaves the file of a socket nobody answers on.
int bindSocket(const QString &path, bool listening)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        return -1;
    if (listening && ::listen(fd, 4) == 0)
        return fd;
    ::close(fd);
    return listening ? -1 : 0;
}

} // namespace

class tst_MonitorSource : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void source_data();
    void source();
};

void tst_MonitorSource::source_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no udev folder: a container") << "none" << "kernel";
    QTest::newRow("a folder without the control socket") << "folder" << "kernel";
    QTest::newRow("a stopped daemon's socket left behind") << "stale" << "kernel";
    QTest::newRow("a daemon listening") << "listening" << "udev";
}

void tst_MonitorSource::source()
{
    QFETCH(QString, shape);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString run = dir.filePath(QStringLiteral("udev"));
    int listener = -1;
    if (shape != QLatin1String("none"))
        QVERIFY(QDir().mkpath(run));
    if (shape == QLatin1String("stale"))
        QVERIFY(bindSocket(run + QStringLiteral("/control"), false) == 0);
    if (shape == QLatin1String("listening")) {
        listener = bindSocket(run + QStringLiteral("/control"), true);
        QVERIFY(listener >= 0);
    }
    QTEST(LinuxManager::monitorSourceFor(run), "expected");
    if (listener >= 0)
        ::close(listener);
}

CORVANE_TEST(tst_MonitorSource)
#include "tst_monitorsource.moc"
