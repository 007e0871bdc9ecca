// SPDX-License-Identifier: MIT
// The stick backup of examples/stickbackup, the same code its own test runs on a described
// machine, here on the Linux backend: the described laptop under umockdev's preload, whose USB
// stick is mounted, unmounted and powered off by the mocked disk service on a private bus.
#include "../common/testregistry.h"
#include "../linux/laptoptestbed.h"
#include "mockbus.h"
#include "stickbackup.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtDBus/QDBusObjectPath>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

using namespace MockNames;

namespace {

// Runs StickBackup from start to its finished signal while a mocked disk service does the
// mounting, unmounting and powering off. init() prepares a laptop testbed and a folder with the
// stick's two files, starts the mock on the testbed's mount table and describes the drive and its
// blocks to it. Each data row then either leaves the service alone or scripts one of its methods
// to fail, and the test compares the outcome, its message, the copied files and the number of
// power-offs the mock counted.
const QString BackupVolumeObject = QStringLiteral("/org/freedesktop/UDisks2/block_devices/sdb1");
// The last part of this path is the name that init() gives to AddDrive; the two have to stay the
// same, or the blocks and the script would point at no drive.
const QString BackupDriveObject = QStringLiteral("/org/freedesktop/UDisks2/drives/usb");

} // namespace

class TestBackupFlow : public QObject
{
    Q_OBJECT

    std::unique_ptr<LaptopTestbed> m_testbed;
    // Has to live as long as the mock runs, since the mock mounts below it. The next init()
    // replaces it, which deletes the old folder.
    std::unique_ptr<QTemporaryDir> m_mounts;

    // A failed check leaves only this helper: the test is marked as failed, but the calling
    // function goes on with its next line.
    void call(const QString &method, const QVariantList &arguments)
    {
        const QDBusMessage reply = sharedMockBus().mockCall(UDisks, UDisksRoot, method, arguments);
        QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
    }

private Q_SLOTS:
    // The private bus has to be up before the process makes its first system bus connection, so it
    // is started ahead of the first testbed.
    void initTestCase() { sharedMockBus(); }

    void init()
    {
        // The laptop with its stick not mounted; the disk service mounts below a folder of
        // the test's, where the stick's files are.
        m_testbed = std::make_unique<LaptopTestbed>();
        QVERIFY(m_testbed->isValid());
        // 8:17 is the device number of sdb1, the same one passed to AddBlock below; without its
        // entry the stick starts out unmounted.
        m_testbed->setMountInfo(LaptopTestbed::laptopMountInfoWithout("8:17"));
        m_mounts = std::make_unique<QTemporaryDir>();
        QVERIFY(m_mounts->isValid());
        QVERIFY(QDir(m_mounts->path()).mkpath(QStringLiteral("sdb1/photos")));
        // Two files, one of them in a subfolder, so that a copy has to descend; the test expects a
        // count of 2.
        for (const QString &name : {QStringLiteral("notes.txt"), QStringLiteral("photos/a.jpg")}) {
            QFile file(m_mounts->filePath(QStringLiteral("sdb1/") + name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(name.toUtf8());
        }
        // The testbed must exist by now, because the path of its mount table is read from the
        // environment. Both arguments go into one arg() call, so a percent sign in the first path
        // is not taken for a place marker.
        const QString error = sharedMockBus().startMock(
                UDisks, udisksTemplate(),
                QStringLiteral("{\"mountinfo\": \"%1\", \"mountroot\": \"%2\"}")
                        .arg(QString::fromLocal8Bit(qgetenv("CORVANE_LINUX_MOUNTINFO")),
                             m_mounts->path()));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // The drive goes first, since the calls after it refer to its path.
        call(QStringLiteral("AddDrive"), { QStringLiteral("usb") });
        call(QStringLiteral("SetDriveCapabilities"),
             { QVariant::fromValue(QDBusObjectPath(BackupDriveObject)), true, true });
        call(QStringLiteral("AddBlock"),
             { QStringLiteral("sdb"), QStringLiteral("/dev/sdb"), QStringLiteral("8:16"), BackupDriveObject,
               QString(), QString(), QStringList() });
        call(QStringLiteral("AddBlock"),
             { QStringLiteral("sdb1"), QStringLiteral("/dev/sdb1"), QStringLiteral("8:17"),
               BackupDriveObject, QStringLiteral("filesystem"), QStringLiteral("vfat"), QStringList() });
    }

    void cleanup()
    {
        // The testbed is dropped while the service is still there, so it does not see the service
        // vanish.
        m_testbed.reset();
        sharedMockBus().stopMock(UDisks);
    }

    void backupOnTheDiskService_data()
    {
        QTest::addColumn<QString>("method");     // scripted to fail, or none
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("message");
        QTest::addColumn<uint>("poweredOff");

        QTest::newRow("mounted, copied, unmounted, powered off")
                << QString() << true << "the stick can be unplugged" << 1u;
        // The text in brackets is the service's own, taken from the part after the bar in the
        // scripted error.
        QTest::newRow("a file stays open")
                << "Unmount" << false
                << "could not unmount USB STICK: The device is busy: a program still uses it "
                   "(target is busy)"
                << 0u;
        QTest::newRow("the power-off fails")
                << "PowerOff" << false
                << "could not safely remove USB STICK: The device is busy: a program still "
                   "uses it (target is busy)"
                << 0u;
    }

    void backupOnTheDiskService()
    {
        QFETCH(QString, method);
        QFETCH(bool, success);
        QFETCH(QString, message);
        QFETCH(uint, poweredOff);
        // PowerOff is a method of the drive and Unmount one of the volume, so the script goes to a
        // different object for each.
        if (!method.isEmpty())
            call(QStringLiteral("SetBehaviour"),
                 { method == QLatin1String("PowerOff") ? BackupDriveObject : BackupVolumeObject, method,
                   QStringLiteral("error"),
                   QStringLiteral("org.freedesktop.UDisks2.Error.DeviceBusy|target is busy") });

        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        StickBackup backup(QStringLiteral("USB STICK"), folder.path());
        QSignalSpy finished(&backup, &StickBackup::finished);
        backup.start();
        // The mock is a Python process: on a loaded machine its answers may take seconds.
        QVERIFY(finished.wait(30000));
        QCOMPARE(finished.count(), 1);
        // Checked with a message so that a wrong outcome prints what the backup reported.
        QVERIFY2(finished.at(0).at(0).toBool() == success,
                 qPrintable(finished.at(0).at(1).toString()));
        QVERIFY2(finished.at(0).at(1).toString().contains(message),
                 qPrintable(finished.at(0).at(1).toString()));
        // Holds for the failing rows too: unmounting and powering off come after the copying.
        QCOMPARE(backup.copiedFiles(), 2);
        QVERIFY(QFile::exists(folder.filePath(QStringLiteral("photos/a.jpg"))));
        const QDBusMessage off = sharedMockBus().mockCall(UDisks, UDisksRoot,
                                                          QStringLiteral("PowerOffCount"),
                                                          { BackupDriveObject });
        QCOMPARE(off.arguments().value(0).toUInt(), poweredOff);
        // Gives a surplus second signal the time to arrive before the count is checked again.
        QTest::qWait(50);
        QCOMPARE(finished.count(), 1);
    }
};

CORVANE_TEST(TestBackupFlow)

#include "tst_backupflow.moc"
