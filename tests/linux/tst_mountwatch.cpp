// SPDX-License-Identifier: MIT
// The kernel's mount table watched through POLLPRI: a real tmpfs mounted and unmounted in a
// mount namespace of this process's own, so that the machine's mounts stay as they are. Needs
// root (CI runs as root); elsewhere the test skips and says why.
#include "backends/linux/linuxmounttable.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>

using namespace Corvane::Backends::Linux;

namespace {

// Set by main() before any thread exists: unshare() refuses a process with threads.
QByteArray namespaceProblem;

bool mountedAt(const LinuxMountTable &table, const QString &path)
{
    for (const MountEntry &entry : table.entries()) {
        if (entry.mountPoint == path)
            return true;
    }
    return false;
}

} // namespace

class tst_MountWatch : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void mountAndUnmountAreSignalled();
};

void tst_MountWatch::mountAndUnmountAreSignalled()
{
    if (!namespaceProblem.isEmpty())
        QSKIP(namespaceProblem.constData());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.path() + QStringLiteral("/with blank");
    QVERIFY(QDir().mkpath(path));

    LinuxMountTable table(QStringLiteral("/proc/self/mountinfo"), true);
    QVERIFY(mountedAt(table, QStringLiteral("/")));
    QVERIFY(!mountedAt(table, path));
    QSignalSpy changed(&table, &LinuxMountTable::changed);

    QVERIFY2(mount("corvane-test", QFile::encodeName(path).constData(), "tmpfs", 0, "size=64k") == 0,
             std::strerror(errno));
    QVERIFY(changed.wait(5000));
    QCOMPARE(changed.count(), 1);
    QVERIFY(mountedAt(table, path));

    QVERIFY2(umount(QFile::encodeName(path).constData()) == 0, std::strerror(errno));
    QVERIFY(changed.wait(5000));
    QCOMPARE(changed.count(), 2);
    QVERIFY(!mountedAt(table, path));
}

int main(int argc, char *argv[])
{
    if (unshare(CLONE_NEWNS) != 0)
        namespaceProblem = QByteArray("no mount namespace of its own (") + std::strerror(errno)
                + "): run as root to test real mounts";
    else if (mount("none", "/", "none", MS_REC | MS_PRIVATE, nullptr) != 0)
        namespaceProblem = QByteArray("cannot make the mounts private: ") + std::strerror(errno);
    QCoreApplication app(argc, argv);
    tst_MountWatch test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mountwatch.moc"
