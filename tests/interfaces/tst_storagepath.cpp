// SPDX-License-Identifier: MIT
// Finding the device whose storage access holds a file path.
#include "../common/testmachine.h"
#include "../common/testregistry.h"

#include <Corvane/Device>

#include <QtTest/QTest>

using namespace Corvane;

// Checks which device Device::storageAccessFromPath() picks for a path on a fake machine with
// several mount points. QtTest runs init() before each test function and each data row, so a row
// starts from a freshly selected machine. The table pairs a path with a short device name that
// fakeUdi() turns into a UDI, and an empty name stands for the null device.
class tst_StoragePath : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();

    void storageAccessFromPath_data();
    void storageAccessFromPath();
    void noMachineNoDevice();
};

void tst_StoragePath::init()
{
    useMachine(QStringLiteral("mount-points.xml"));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("Parsing fake")));
    // QtTest fails a test whose expected message does not arrive, so the devices are listed here,
    // before noMachineNoDevice() selects another machine.
    Device::allDevices();
}

void tst_StoragePath::storageAccessFromPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("udi"); // empty: the null device

    const auto row = [](const char *name, const char *path, const char *device) {
        QTest::newRow(name) << QString::fromUtf8(path)
                            << (*device ? fakeUdi(device) : QString());
    };
    row("inside a mount point", "/media/disk/x", "vol_disk");
    row("the mount point itself", "/media/disk", "vol_disk");
    // A bare string prefix would match /media/disk here; the match has to end at a path separator,
    // so the root volume wins.
    row("name sharing the prefix", "/media/disks", "vol_root");
    row("below a volume without a file system", "/media/disk/x/file", "vol_disk");
    row("case-sensitive", "/Media/disk", "vol_root");
    row("root itself", "/", "vol_root");
    row("trailing slash replaces an equal match", "/mnt/a", "vol_mnt_b");
    row("trailing slash needs the slash", "/mnt", "vol_mnt_a");
    row("path with the slash", "/mnt/", "vol_mnt_b");
    row("equal mount points: the first", "/srv/www", "vol_srv_1");
    row("access without a volume", "/net/share/doc", "share");
    row("empty path", "", "");
    row("relative path", "media/disk/x", "");
}

void tst_StoragePath::storageAccessFromPath()
{
    QFETCH(QString, path);
    QFETCH(QString, udi);

    const Device device = Device::storageAccessFromPath(path);
    QCOMPARE(device.udi(), udi);
    QCOMPARE(device.isValid(), !udi.isEmpty());
}

void tst_StoragePath::noMachineNoDevice()
{
    useMachine(QString());
    const Device device = Device::storageAccessFromPath(QStringLiteral("/media/disk"));
    QVERIFY(device.udi().isEmpty());
    QVERIFY(!device.isValid());
}

CORVANE_TEST(tst_StoragePath)
#include "tst_storagepath.moc"
