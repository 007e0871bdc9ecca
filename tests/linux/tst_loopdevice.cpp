// SPDX-License-Identifier: MIT
// The Linux backend on this very machine, without a testbed: a loop device holding a labelled
// ext4 attached, mounted, a folder of it bound elsewhere, and detached again, in a mount
// namespace of the test's own; the root file system found by its path. This is what a machine
// without the udev daemon (a container, the CI) shows: the kernel's uevents, and file systems
// read by libblkid or named by the mount table. Needs root, losetup and mkfs.ext4; elsewhere
// the test skips and says why.
#include "devicemanager_p.h"

#include <Corvane/Device>
#include <Corvane/DeviceNotifier>
#include <Corvane/StorageAccess>
#include <Corvane/StorageDrive>
#include <Corvane/StorageVolume>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

using namespace Corvane;

namespace {

// Set by main() before any thread exists: unshare() refuses a process with threads.
QByteArray namespaceProblem;

const QString root = QStringLiteral("/org/nembra/corvane/udev");

// Runs program with arguments; its standard output, or nothing when it failed.
std::optional<QString> run(const QString &program, const QStringList &arguments,
                           QString *errors = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        if (errors)
            *errors = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        return std::nullopt;
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

QString tool(const char *name)
{
    QString path = QStandardPaths::findExecutable(QLatin1String(name));
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(QLatin1String(name),
                                              {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    return path;
}

// type is ignored for a bind mount, but passed as a text all the same: valgrind reads it.
bool mountFileSystem(const QString &source, const QString &target, const char *type,
                     unsigned long flags)
{
    return ::mount(QFile::encodeName(source).constData(), QFile::encodeName(target).constData(),
                   type, flags, nullptr)
            == 0;
}

} // namespace

class tst_LoopDevice : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void attachMountBindDetach();
    void rootFileSystem();

private:
    QString m_losetup;
    QString m_mkfs;
};

void tst_LoopDevice::initTestCase()
{
    qunsetenv("CORVANE_FAKEHW");
    m_losetup = tool("losetup");
    m_mkfs = tool("mkfs.ext4");
}

void tst_LoopDevice::attachMountBindDetach()
{
    if (!namespaceProblem.isEmpty())
        QSKIP(namespaceProblem.constData());
    if (m_losetup.isEmpty() || m_mkfs.isEmpty())
        QSKIP("losetup (util-linux) or mkfs.ext4 (e2fsprogs) is missing: scripts/install-deps "
              "installs them");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString image = dir.filePath(QStringLiteral("disk.img"));
    {
        QFile file(image);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(16 * 1024 * 1024));
    }
    QString errors;
    QVERIFY2(run(m_mkfs, {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-L"),
                          QStringLiteral("Corvane Test"), image},
                 &errors),
             qPrintable(errors));

    // The manager listens before the device comes.
    QSignalSpy added(DeviceNotifier::instance(), &DeviceNotifier::deviceAdded);
    QSignalSpy removed(DeviceNotifier::instance(), &DeviceNotifier::deviceRemoved);
    const QString loop =
            run(m_losetup, {QStringLiteral("-f"), QStringLiteral("--show"), image}, &errors)
                    .value_or(QString())
                    .trimmed();
    if (loop.isEmpty())
        QSKIP(qPrintable(QStringLiteral("this machine gives no loop device (%1): the test needs "
                                        "one").arg(errors)));
    auto detach = qScopeGuard([&] { run(m_losetup, {QStringLiteral("-d"), loop}); });
    const QString udi = root + QStringLiteral("/devices/virtual/block/")
            + QFileInfo(loop).fileName();
    QTRY_VERIFY_WITH_TIMEOUT(added.contains({udi}), 10000);

    // A disk formatted whole: a drive that is its own volume, named by its label.
    const Device device(udi);
    QVERIFY(device.as<StorageDrive>());
    const auto *volume = device.as<StorageVolume>();
    QVERIFY(volume);
    QCOMPARE(volume->usage(), StorageVolume::FileSystem);
    QCOMPARE(volume->fsType(), QStringLiteral("ext4"));
    QCOMPARE(volume->label(), QStringLiteral("Corvane Test"));
    QCOMPARE(device.description(), QStringLiteral("Corvane Test"));
    const auto *access = device.as<StorageAccess>();
    QVERIFY(access);
    QCOMPARE(access->isAccessible(), false);
    QSignalSpy accessibility(access, &StorageAccess::accessibilityChanged);

    const QString mountPoint = dir.filePath(QStringLiteral("mount point"));
    const QString bound = dir.filePath(QStringLiteral("bound"));
    QVERIFY(QDir().mkpath(mountPoint) && QDir().mkpath(bound));
    QVERIFY2(mountFileSystem(loop, mountPoint, "ext4", 0), std::strerror(errno));
    auto unmount = qScopeGuard([&] {
        ::umount2(QFile::encodeName(bound).constData(), MNT_DETACH);
        ::umount2(QFile::encodeName(mountPoint).constData(), MNT_DETACH);
    });
    QVERIFY(accessibility.wait(10000));
    QCOMPARE(accessibility.count(), 1);
    QCOMPARE(access->filePath(), mountPoint);
    QCOMPARE(Device::storageAccessFromPath(mountPoint + QStringLiteral("/lost+found")).udi(), udi);

    // A folder of it bound elsewhere holds its files there too, and the path stays its own.
    QVERIFY(QDir().mkpath(mountPoint + QStringLiteral("/shared")));
    QVERIFY2(mountFileSystem(mountPoint + QStringLiteral("/shared"), bound, "none", MS_BIND),
             std::strerror(errno));
    QTRY_COMPARE_WITH_TIMEOUT(Device::storageAccessFromPath(bound + QStringLiteral("/a")).udi(),
                              udi, 10000);
    QCOMPARE(access->filePath(), mountPoint);

    // Someone who may not read the device learns its file system from the mount table.
    QProcess path;
    path.setChildProcessModifier([] {
        const gid_t nobody = 65534;
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
            ::_exit(125);
    });
    path.start(QStringLiteral(CORVANE_HW), {QStringLiteral("path"), mountPoint});
    QVERIFY(path.waitForFinished(60000));
    const QByteArray said = path.readAllStandardOutput() + path.readAllStandardError();
    if (path.exitCode() == 125 || said.contains("ermission denied"))
        qInfo("corvane-hw could not run as nobody here (%s); the mount table's answer for a "
              "user who may not read the device is left untested",
              said.constData());
    else
        QVERIFY2(path.exitCode() == 0 && said.startsWith(udi.toUtf8() + "  "), said.constData());

    unmount.dismiss();
    QVERIFY(::umount2(QFile::encodeName(bound).constData(), 0) == 0);
    QVERIFY(::umount2(QFile::encodeName(mountPoint).constData(), 0) == 0);
    QTRY_COMPARE_WITH_TIMEOUT(access->isAccessible(), false, 10000);

    detach.dismiss();
    QVERIFY(run(m_losetup, {QStringLiteral("-d"), loop}));
    QTRY_VERIFY_WITH_TIMEOUT(removed.contains({udi}), 10000);
    QVERIFY(!Device(udi).isValid());
}

void tst_LoopDevice::rootFileSystem()
{
    // The root's mount names a block device of this machine, or the test has nothing to find.
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    QVERIFY(table.open(QIODevice::ReadOnly));
    QByteArray numbers;
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() > 4 && fields.at(4) == "/")
            numbers = fields.at(2);
    }
    if (numbers.isEmpty() || numbers.startsWith("0:")
        || !QFileInfo::exists(QStringLiteral("/sys/dev/block/") + QString::fromLatin1(numbers)))
        QSKIP("the root file system of this machine is no block device (an overlay, a network "
              "share): nothing to find");
    const Device device = Device::storageAccessFromPath(QStringLiteral("/etc/hostname"));
    QVERIFY2(device.isValid(), "no storage access holds /");
    QCOMPARE(device.as<StorageAccess>()->filePath(), QStringLiteral("/"));
    QCOMPARE(device.as<StorageAccess>()->isAccessible(), true);
    QVERIFY(Device::listFromQuery(QStringLiteral("StorageAccess.accessible == true")).contains(device));

    const QString tree = run(QStringLiteral(CORVANE_HW), {QStringLiteral("tree")}).value_or(QString());
    QVERIFY2(tree.contains(device.udi().mid(root.size() + 1)) && tree.contains(QStringLiteral("mounted at /\n")),
             qPrintable(tree));
    QCOMPARE(run(QStringLiteral(CORVANE_HW), {QStringLiteral("path"), QStringLiteral("/")})
                     .value_or(QString()),
             device.udi() + QStringLiteral("  /\n"));
}

int main(int argc, char *argv[])
{
    if (::geteuid() != 0)
        namespaceProblem = "not root: run as root to attach and mount a loop device";
    else if (::unshare(CLONE_NEWNS) != 0)
        namespaceProblem = QByteArray("no mount namespace of its own (") + std::strerror(errno)
                + "): the test mounts nothing outside one";
    else if (::mount("none", "/", "none", MS_REC | MS_PRIVATE, nullptr) != 0)
        namespaceProblem = QByteArray("cannot make the mounts private: ") + std::strerror(errno);
    QCoreApplication app(argc, argv);
    tst_LoopDevice test;
    const int result = QTest::qExec(&test, argc, argv);
    DeviceManagerPrivate::resetThreadManager();
    return result;
}

#include "tst_loopdevice.moc"
