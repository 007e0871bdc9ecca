// SPDX-License-Identifier: MIT
// The backup against the described machine of stick.xml (CORVANE_FAKEHW, set by CMake), with
// the fake machine answering at once, answering later as a disk service does, and failing
// where a real system fails.
#include "stickbackup.h"

#include <Corvane/Device>
#include <Corvane/FakeMachine>
#include <Corvane/StorageAccess>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

using Corvane::FakeMachine;

namespace {

// The two are separate devices: mounting and unmounting are set up on the volume, safe removal on
// the stick that carries it.
const QString stick = QStringLiteral("/org/nembra/corvane/fakehw/stick");
const QString volume = QStringLiteral("/org/nembra/corvane/fakehw/stick_backup");

} // namespace

// The tests share one fake machine, so a backup that removes the stick or leaves the volume
// mounted would spoil the next test if init() did not undo it.
class TestStickBackup : public QObject
{
    Q_OBJECT

    QTemporaryDir m_mounted;
    // A new, empty folder for each test.
    std::unique_ptr<QTemporaryDir> m_backupDir;

    // The stick's files, in the folder its volume is mounted at.
    void fillStick()
    {
        // Replacing the pointer deletes the previous test's folder and its copies, so a file found
        // there later comes from this run.
        m_backupDir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_mounted.isValid() && m_backupDir->isValid());
        QVERIFY(QDir(m_mounted.path()).mkpath(QStringLiteral("photos")));
        // These are the two files the tests expect copiedFiles() to count. The one in photos shows
        // that subfolders are copied too.
        for (const QString &name : {QStringLiteral("notes.txt"), QStringLiteral("photos/a.jpg")}) {
            QFile file(m_mounted.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(name.toUtf8());
        }
        QVERIFY(FakeMachine::setProperty(volume, QStringLiteral("mountPoint"), m_mounted.path()));
    }

    // A negative error leaves the fake's immediate answer in place. NoError still goes through, as
    // a success that comes later.
    void setResult(FakeMachine::Operation operation, const QString &udi, int error,
                   const QString &data)
    {
        if (error >= 0)
            QVERIFY(FakeMachine::setOperationResult(udi, operation, Corvane::ErrorType(error),
                                                    data, 10));
    }

private Q_SLOTS:
    void init()
    {
        // Each test starts from the file's state: the stick plugged, its volume unmounted.
        if (!Corvane::Device(stick).isValid())
            QVERIFY(FakeMachine::plug(stick));
        // The row where unmounting fails leaves the volume mounted, so this must be put back.
        QVERIFY(FakeMachine::setProperty(volume, QStringLiteral("isMounted"), false));
        // A row with -1 sets no result, so it relies on none being left from the row before.
        for (int operation : {FakeMachine::Setup, FakeMachine::Teardown, FakeMachine::SafelyRemove})
            QVERIFY(FakeMachine::clearOperationResult(
                    operation == FakeMachine::SafelyRemove ? stick : volume,
                    FakeMachine::Operation(operation)));
        fillStick();
    }

    // A row injects at most one real error, so the single data text is enough for all three
    // operations.
    void backup_data()
    {
        // Each operation's injected error: -1 for none, NoError for an answer that comes later.
        QTest::addColumn<int>("setup");
        QTest::addColumn<int>("teardown");
        QTest::addColumn<int>("removal");
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("message");

        QTest::newRow("the fake answers at once") << -1 << -1 << -1 << QString() << true
                                                  << "the stick can be unplugged";
        QTest::newRow("every answer comes later")
                << int(Corvane::NoError) << int(Corvane::NoError) << int(Corvane::NoError)
                << QString() << true << "the stick can be unplugged";
        QTest::newRow("mounting is not allowed")
                << int(Corvane::PermissionDenied) << -1 << -1 << "not in group plugdev" << false
                << "could not mount BACKUP: Permission denied: the system did not allow the "
                   "operation (not in group plugdev)";
        // Copying comes before unmounting, so this row still expects two copied files, with the
        // volume left mounted.
        QTest::newRow("a file stays open")
                << -1 << int(Corvane::DeviceBusy) << -1 << "target is busy" << false
                << "could not unmount BACKUP: The device is busy: a program still uses it "
                   "(target is busy)";
        QTest::newRow("the drive cannot be removed")
                << int(Corvane::NoError) << -1 << int(Corvane::OperationFailed)
                << "power-off failed" << false
                << "could not safely remove BACKUP: The operation failed (power-off failed)";
    }

    void backup()
    {
        QFETCH(int, setup);
        QFETCH(int, teardown);
        QFETCH(int, removal);
        QFETCH(QString, data);
        QFETCH(bool, success);
        QFETCH(QString, message);
        setResult(FakeMachine::Setup, volume, setup, data);
        setResult(FakeMachine::Teardown, volume, teardown, data);
        setResult(FakeMachine::SafelyRemove, stick, removal, data);

        StickBackup backup(QStringLiteral("BACKUP"), m_backupDir->path());
        QSignalSpy finished(&backup, &StickBackup::finished);
        backup.start();
        // wait() counts only signals emitted after it is called, so finished() must not come from
        // within start(), even when the fake answers at once.
        QVERIFY(finished.wait(5000));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), success);
        QVERIFY2(finished.at(0).at(1).toString().contains(message),
                 qPrintable(finished.at(0).at(1).toString()));

        // Only a refused mount stops the backup before copying; errors in the later steps leave
        // both copies in place.
        const bool copied = setup != int(Corvane::PermissionDenied);
        QCOMPARE(backup.copiedFiles(), copied ? 2 : 0);
        QCOMPARE(QFile::exists(m_backupDir->filePath(QStringLiteral("photos/a.jpg"))), copied);
        // Removed, the stick has left the machine; otherwise it is still there, and unmounted
        // unless unmounting failed.
        QCOMPARE(Corvane::Device(stick).isValid(), !success);
        // After a success the volume is gone and has no facade to ask. Of the failing rows, only
        // the one with DeviceBusy expects it to be accessible still.
        if (!success)
            QCOMPARE(Corvane::Device(volume).as<Corvane::StorageAccess>()->isAccessible(),
                     teardown == int(Corvane::DeviceBusy));
        // Exactly once.
        QTest::qWait(30);
        // The wait before this runs the event loop, so a late second finished() would be counted.
        QCOMPARE(finished.count(), 1);
    }

    void waitsForTheStick()
    {
        // The volume has to go along with the stick, because the backup looks for the volume's
        // label.
        QVERIFY(FakeMachine::unplug(stick, FakeMachine::WithChildren));
        StickBackup backup(QStringLiteral("BACKUP"), m_backupDir->path());
        QSignalSpy progress(&backup, &StickBackup::progress);
        QSignalSpy finished(&backup, &StickBackup::finished);
        backup.start();
        // No event loop has run yet, so the waiting line must be emitted by start() itself.
        QCOMPARE(progress.count(), 1);
        QVERIFY(progress.at(0).at(0).toString().startsWith(QLatin1String("waiting for")));
        QTest::qWait(20);
        QCOMPARE(finished.count(), 0);

        QVERIFY(FakeMachine::plug(stick));
        QVERIFY(finished.wait(5000));
        QVERIFY2(finished.at(0).at(0).toBool(), qPrintable(finished.at(0).at(1).toString()));
        QCOMPARE(backup.copiedFiles(), 2);
    }

    void stickPulledOutWhileMounting()
    {
        // The delayed answer keeps the mount pending while the stick is unplugged below.
        QVERIFY(FakeMachine::setOperationResult(volume, FakeMachine::Setup, Corvane::NoError,
                                                QVariant(), 50));
        StickBackup backup(QStringLiteral("BACKUP"), m_backupDir->path());
        QSignalSpy finished(&backup, &StickBackup::finished);
        backup.start();
        QVERIFY(FakeMachine::unplug(stick, FakeMachine::WithChildren));
        // Checked without running the event loop: the backup must fail during the unplug() call
        // itself.
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        // The success message also contains this word, so the check of the success flag above is
        // needed as well.
        QVERIFY(finished.at(0).at(1).toString().contains(QLatin1String("unplugged")));
        // 80 outlasts the 50 given to the mount's answer, so an answer arriving after the failure
        // must neither start copying nor finish the backup again.
        QTest::qWait(80);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(backup.copiedFiles(), 0);
    }
};

QTEST_GUILESS_MAIN(TestStickBackup)
#include "tst_stickbackup.moc"
