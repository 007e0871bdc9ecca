// SPDX-License-Identifier: MIT
// The Linux backend with the disk and power services, through the public API: the described
// laptop of tests/data/linux under umockdev's preload (its USB stick, encrypted partition, DVD
// writer holding a disc, battery), the mocked services on a private bus, and the laptop's mount
// table file, which the mocked disk service rewrites as it mounts and unmounts.

#include "../common/testregistry.h"
#include "../linux/laptoptestbed.h"
#include "mockbus.h"

#include <Corvane/Device>
#include <Corvane/DeviceNotifier>
#include <Corvane/Battery>
#include <Corvane/OpticalDrive>
#include <Corvane/StorageAccess>
#include <Corvane/StorageDrive>

#include <QtCore/QProcess>
#include <QtDBus/QDBusObjectPath>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

using Corvane::Battery;
using Corvane::Device;
using Corvane::OpticalDrive;
using Corvane::StorageAccess;
using Corvane::StorageDrive;
using namespace MockNames;

namespace {

// Tests disk and battery operations of the Linux backend end to end, with the kernel side played
// by a laptop testbed and the services by mocks on a private bus. init() makes a new testbed,
// takes the stick out of its mount table and starts the disk service on that same table; the power
// service is started only by the tests that need it. A test sends a request through a facade or
// changes a mock, then waits in the event loop for the signals, which Recorder or a spy collects.
// script() makes a single service method fail, stall or answer oddly. Two tests run the command
// line tool as a separate process, which finds the same testbed and bus through the environment.
const QString Root = QStringLiteral("/org/nembra/corvane/udev");
// The partition; the constant after it is the whole disk, one path step up. Mounting goes to the
// partition and powering off to the disk.
const QString StickUdi = LaptopTestbed::udi(
        "/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/host6/target6:0:0/6:0:0:0/block/sdb/sdb1");
const QString StickDriveUdi = LaptopTestbed::udi(
        "/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/host6/target6:0:0/6:0:0:0/block/sdb");
const QString LockedUdi = LaptopTestbed::udi(
        "/devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda/sda4");
const QString DvdUdi = LaptopTestbed::udi(
        "/devices/pci0000:00/0000:00:17.0/ata2/host1/target1:0:0/1:0:0:0/block/sr0");
// The disc is a device of its own, named by adding a step to the UDI of the drive that holds it.
const QString DiscUdi = DvdUdi + QStringLiteral("/disc");
const QString BatteryUdi = LaptopTestbed::udi(
        "/devices/LNXSYSTM:00/LNXSYBUS:00/PNP0A08:00/device:1c/PNP0C09:00/PNP0C0A:00/power_supply/BAT0");

const QString StickObject = QStringLiteral("/org/freedesktop/UDisks2/block_devices/sdb1");
// The disc's block object takes Unmount and the drive object below takes Eject, so scripts for the
// two go to different paths.
const QString DiscObject = QStringLiteral("/org/freedesktop/UDisks2/block_devices/sr0");
const QString DvdObject = QStringLiteral("/org/freedesktop/UDisks2/drives/dvd");

// Every signal of the facades under test, in the order they came.
class Recorder : public QObject
{
public:
    // One entry per signal, made of the signal's name, a space and the UDI.
    QStringList events;

    // Passing this as the context ends the connections together with the recorder, so a facade
    // that lives longer never calls into a recorder that is gone.
    void watch(StorageAccess *access)
    {
        connect(access, &StorageAccess::setupRequested, this,
                [this](const QString &udi) { add(QStringLiteral("setupRequested"), udi); });
        connect(access, &StorageAccess::teardownRequested, this,
                [this](const QString &udi) { add(QStringLiteral("teardownRequested"), udi); });
        connect(access, &StorageAccess::setupDone, this, &Recorder::setupDone);
        connect(access, &StorageAccess::teardownDone, this, &Recorder::teardownDone);
        // One signal becomes two event names, so that a test can wait for one direction without
        // looking at arguments.
        connect(access, &StorageAccess::accessibilityChanged, this,
                [this](bool accessible, const QString &udi) {
                    add(accessible ? QStringLiteral("accessible") : QStringLiteral("inaccessible"),
                        udi);
                });
    }
    void watch(OpticalDrive *drive)
    {
        connect(drive, &OpticalDrive::ejectRequested, this,
                [this](const QString &udi) { add(QStringLiteral("ejectRequested"), udi); });
        connect(drive, &OpticalDrive::ejectDone, this, &Recorder::ejectDone);
    }

    void watch(StorageDrive *drive)
    {
        connect(drive, &StorageDrive::safelyRemoveRequested, this,
                [this](const QString &udi) { add(QStringLiteral("safelyRemoveRequested"), udi); });
        connect(drive, &StorageDrive::safelyRemoveDone, this, &Recorder::safelyRemoveDone);
    }

    // The space after the name makes it match as a whole: without it, counting "eject" would take
    // in both ejectRequested and ejectDone.
    int count(const QString &name) const
    {
        return int(std::count_if(events.cbegin(), events.cend(),
                                 [&](const QString &e) { return e.startsWith(name + u' '); }));
    }

    // Starts as NoError, so the value says something only after a Done event has been counted.
    // Each later outcome overwrites it.
    Corvane::ErrorType lastError = Corvane::NoError;
    QString lastData;

private:
    void add(const QString &name, const QString &udi) { events.append(name + u' ' + udi); }
    void done(const QString &name, Corvane::ErrorType error, const QVariant &data,
              const QString &udi)
    {
        // Error and text are stored before the event is added, so whoever sees the event in the
        // list finds the values that go with it.
        lastError = error;
        lastData = data.toString();
        add(name, udi);
    }
    void setupDone(Corvane::ErrorType e, const QVariant &d, const QString &u) { done(QStringLiteral("setupDone"), e, d, u); }
    void teardownDone(Corvane::ErrorType e, const QVariant &d, const QString &u) { done(QStringLiteral("teardownDone"), e, d, u); }
    void ejectDone(Corvane::ErrorType e, QVariant d, const QString &u) { done(QStringLiteral("ejectDone"), e, d, u); }
    void safelyRemoveDone(Corvane::ErrorType e, QVariant d, const QString &u) { done(QStringLiteral("safelyRemoveDone"), e, d, u); }
};

} // namespace

class TestServices : public QObject
{
    Q_OBJECT

    std::unique_ptr<LaptopTestbed> m_testbed;

    // A failed check returns from this helper only; the test is marked as failed while its caller
    // continues.
    void call(const QString &service, const QString &path, const QString &method,
              const QVariantList &arguments)
    {
        const QDBusMessage reply = sharedMockBus().mockCall(service, path, method, arguments);
        QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
    }

    // Needs the testbed to exist, since the mock is handed the testbed's mount table file to
    // rewrite. Drives are added before the blocks that name them.
    void startDiskService()
    {
        const QString error = sharedMockBus().startMock(
                UDisks, udisksTemplate(),
                QStringLiteral("{\"mountinfo\": \"%1\"}")
                        .arg(QString::fromLocal8Bit(qgetenv("CORVANE_LINUX_MOUNTINFO"))));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // The path ends in the name given to AddDrive in the next line, and the two must agree.
        const QString usb = QStringLiteral("/org/freedesktop/UDisks2/drives/usb");
        call(UDisks, UDisksRoot, QStringLiteral("AddDrive"), { QStringLiteral("usb") });
        call(UDisks, UDisksRoot, QStringLiteral("AddDrive"), { QStringLiteral("dvd") });
        call(UDisks, UDisksRoot, QStringLiteral("AddBlock"),
             { QStringLiteral("sdb1"), QStringLiteral("/dev/sdb1"), QStringLiteral("8:17"), usb,
               QStringLiteral("filesystem"), QStringLiteral("vfat"), QStringList() });
        // The encrypted partition: a path of "/" is how UDisks2 says that there is no such object,
        // here no drive.
        call(UDisks, UDisksRoot, QStringLiteral("AddBlock"),
             { QStringLiteral("sda4"), QStringLiteral("/dev/sda4"), QStringLiteral("8:4"),
               QStringLiteral("/"), QStringLiteral("crypto"), QStringLiteral("crypto_LUKS"),
               QStringList() });
        // The only block that is given a mount point, so the disc is mounted from the start and
        // can be unmounted or ejected without any preparation.
        call(UDisks, UDisksRoot, QStringLiteral("AddBlock"),
             { QStringLiteral("sr0"), QStringLiteral("/dev/sr0"), QStringLiteral("11:0"),
               DvdObject, QStringLiteral("filesystem"), QStringLiteral("udf"),
               QStringList{ QStringLiteral("/media/user/HOLIDAY_2024") } });
    }

    // The request goes to the root object and carries the path to be scripted as an argument. What
    // the last argument holds depends on the behaviour: for "error" it is the D-Bus error name, a
    // bar and the message.
    void script(const QString &path, const QString &method, const QString &behaviour,
                const QString &argument = QString())
    {
        call(UDisks, UDisksRoot, QStringLiteral("SetBehaviour"), { path, method, behaviour, argument });
    }

    // The power service with the kernel's battery (NativePath BAT0) at other figures than
    // the kernel's.
    QString startPowerService()
    {
        // Problems are returned as text, because the QVERIFY macros leave with a plain return and
        // cannot be used in a function that returns a value.
        const QString error = sharedMockBus().startMock(UPower, QStringLiteral("upower"));
        if (!error.isEmpty())
            return error;
        // 55 percent against the 75 of the kernel lets a test tell which source a reading came
        // from. The numbers are typed as qlonglong since D-Bus distinguishes integer widths.
        const QDBusMessage added = sharedMockBus().mockCall(
                UPower, UPowerRoot, QStringLiteral("AddDischargingBattery"),
                { QStringLiteral("battery_BAT0"), QStringLiteral("PowerCell 56"), 55.0, qlonglong(7200) });
        // The mock answers with the path of the new battery, which the next call needs as its
        // target.
        const QString path = added.arguments().value(0).toString();
        // The template leaves these out; the kernel's battery has them.
        const QVariantMap more = { { QStringLiteral("NativePath"), QStringLiteral("BAT0") },
                                   { QStringLiteral("TimeToFull"), qlonglong(0) },
                                   { QStringLiteral("Technology"), 1u },
                                   { QStringLiteral("Serial"), QStringLiteral("4711") } };
        const QDBusMessage reply = sharedMockBus().mockCall(
                UPower, path, QStringLiteral("AddProperties"),
                { QStringLiteral("org.freedesktop.UPower.Device"), more });
        return reply.type() == QDBusMessage::ReplyMessage ? QString() : reply.errorMessage();
    }

    // The path ends in the name startPowerService() gave the battery, so that function has to have
    // run first.
    void setBatteryProperties(const QVariantMap &properties)
    {
        call(UPower, UPowerRoot, QStringLiteral("SetDeviceProperties"),
             { QVariant::fromValue(QDBusObjectPath(
                       QStringLiteral("/org/freedesktop/UPower/devices/battery_BAT0"))),
               properties });
    }

private Q_SLOTS:
    void initTestCase() { sharedMockBus(); }

    void init()
    {
        // A new testbed, and so a new manager, for each test: the laptop with its stick not
        // mounted and its disc mounted.
        m_testbed = std::make_unique<LaptopTestbed>();
        QVERIFY(m_testbed->isValid());
        // 8:17 is the number of sdb1, the same one startDiskService() passes to the mock.
        m_testbed->setMountInfo(LaptopTestbed::laptopMountInfoWithout("8:17"));
        // Comes last, because it reads the mount table path that the testbed has set up.
        startDiskService();
    }

    // Stops both services whatever the test did, so stopMock() is also called for a power service
    // that was never started and, after the row with the absent service, for a disk service
    // already stopped. The testbed goes first, ahead of the services it talks to.
    void cleanup()
    {
        m_testbed.reset();
        sharedMockBus().stopMock(UDisks);
        sharedMockBus().stopMock(UPower);
    }

    void mountAndUnmount()
    {
        Device stick(StickUdi);
        auto *access = stick.as<StorageAccess>();
        QVERIFY(access);
        QVERIFY(!access->isAccessible());
        Recorder recorder;
        recorder.watch(access);

        // The return value only tells that the request was sent; the outcome arrives later as
        // setupDone.
        QVERIFY(access->setup());
        QTRY_COMPARE(recorder.count(QStringLiteral("setupDone")), 1);
        // Waits for the mount table's report as well, since the path checked below must not depend
        // on which of the two came first.
        QTRY_COMPARE(recorder.count(QStringLiteral("accessible")), 1);
        QCOMPARE(recorder.lastError, Corvane::NoError);
        // The mock builds this mount point from its default folder and the name of the block.
        QCOMPARE(access->filePath(), QStringLiteral("/media/mock/sdb1"));
        // Mounted already: refused, nothing sent.
        QVERIFY(!access->setup());

        QVERIFY(access->teardown());
        QTRY_COMPARE(recorder.count(QStringLiteral("teardownDone")), 1);
        QTRY_COMPARE(recorder.count(QStringLiteral("inaccessible")), 1);
        // Leaves time for a signal too many, which the exact counts below would then show.
        QTest::qWait(50);
        // The request comes first and the outcome once; the mount table's report may come
        // before or after the reply.
        QStringList requests;
        // Drops the two accessibility reports and keeps the first word of the rest, which leaves a
        // sequence that is the same on every run.
        for (const QString &event : std::as_const(recorder.events)) {
            if (!event.startsWith(QLatin1String("accessible "))
                && !event.startsWith(QLatin1String("inaccessible ")))
                requests.append(event.section(u' ', 0, 0));
        }
        QCOMPARE(requests, QStringList({ QStringLiteral("setupRequested"), QStringLiteral("setupDone"),
                                         QStringLiteral("teardownRequested"),
                                         QStringLiteral("teardownDone") }));
        // Four request and outcome events plus the two accessibility reports.
        QCOMPARE(recorder.events.size(), 6);
        // indexOf() gives -1 for a missing entry, and -1 is not greater than 0, so this also fails
        // if the report never came.
        QVERIFY(recorder.events.indexOf(QStringLiteral("accessible ") + StickUdi)
                > recorder.events.indexOf(QStringLiteral("setupRequested ") + StickUdi));
    }

    void requestErrors_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("udi");
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("behaviour");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<Corvane::ErrorType>("error");
        QTest::addColumn<QString>("data");
        const QString e = QStringLiteral("org.freedesktop.UDisks2.Error.");
        // Shows how a scripted error travels: the name before the bar decides the ErrorType, and
        // the text after it arrives as the data of the Done signal.
        QTest::newRow("setup not authorized")
                << "setup" << StickUdi << StickObject << "Mount" << "error"
                << e + "NotAuthorizedCanObtain|Not authorized to perform operation"
                << Corvane::PermissionDenied << "Not authorized to perform operation";
        QTest::newRow("setup cancelled")
                << "setup" << StickUdi << StickObject << "Mount" << "error"
                << e + "Cancelled|Operation was cancelled" << Corvane::OperationCanceled
                << "Operation was cancelled";
        // Uses the disc because it is mounted from the start; the stick would have nothing to
        // unmount.
        QTest::newRow("teardown busy")
                << "teardown" << DiscUdi << DiscObject << "Unmount" << "error"
                << e + "DeviceBusy|target is busy" << Corvane::DeviceBusy << "target is busy";
        QTest::newRow("eject busy")
                << "eject" << DvdUdi << DvdObject << "Eject" << "error"
                << e + "DeviceBusy|drive in use" << Corvane::DeviceBusy << "drive in use";
        // Names no object, so nothing is scripted. requestErrors() locks the container by removing
        // its clear side, and the answer has to mention the passphrase.
        QTest::newRow("setup of an encrypted container")
                << "setup" << LockedUdi << QString() << QString() << QString() << QString()
                << Corvane::OperationFailed << "passphrase";
        QTest::newRow("setup answered with the wrong type")
                << "setup" << StickUdi << StickObject << "Mount" << "wrong-type" << QString()
                << Corvane::OperationFailed << "reply of type";
        // The service quits with the call still open; the request must end with an error and not
        // stay pending.
        QTest::newRow("service dies during setup")
                << "setup" << StickUdi << StickObject << "Mount" << "die" << QString()
                << Corvane::OperationFailed << "quit before";
        // "absent" is not a behaviour of the mock: the test stops the service itself, and the
        // empty object keeps it from scripting a service that is gone.
        QTest::newRow("service missing at eject")
                << "eject" << DvdUdi << QString() << QString() << "absent" << QString()
                << Corvane::DriverMissing << "not running";
    }

    // Each row ends in the same pattern: the request is accepted, announced once and finished once
    // with the error of the table.
    void requestErrors()
    {
        QFETCH(QString, operation);
        QFETCH(QString, udi);
        QFETCH(QString, object);
        QFETCH(QString, method);
        QFETCH(QString, behaviour);
        QFETCH(QString, argument);
        QFETCH(Corvane::ErrorType, error);
        QFETCH(QString, data);
        if (behaviour == QLatin1String("absent"))
            sharedMockBus().stopMock(UDisks);
        if (udi == LockedUdi) {
            // Locked: its clear side goes away.
            m_testbed->remove("/sys/devices/virtual/block/dm-0");
            // The removal is noticed through the event loop. Going on earlier could find the
            // volume still accessible, and setup() refuses a volume that is mounted.
            QTRY_VERIFY(!Device(udi).as<StorageAccess>()->isAccessible());
        }
        else if (!object.isEmpty())
            script(object, method, behaviour, argument);

        Device device(udi);
        Recorder recorder;
        bool sent = false;
        if (operation == QLatin1String("eject")) {
            auto *drive = device.as<OpticalDrive>();
            QVERIFY(drive);
            recorder.watch(drive);
            sent = drive->eject();
        } else {
            auto *access = device.as<StorageAccess>();
            QVERIFY(access);
            recorder.watch(access);
            sent = operation == QLatin1String("setup") ? access->setup() : access->teardown();
        }
        // None of these errors may show up as a refusal: even with the service absent the call
        // returns true and the failure comes as a signal.
        QVERIFY(sent);
        // The operation names are chosen as the beginnings of the signal names, so "eject" gives
        // ejectDone and ejectRequested.
        const QString done = operation + QStringLiteral("Done");
        QTRY_COMPARE(recorder.count(done), 1);
        QTest::qWait(50);
        // Compares the complete list, so a failed request must not report a change of
        // accessibility either.
        QCOMPARE(recorder.events,
                 QStringList({ operation + QStringLiteral("Requested ") + udi, done + u' ' + udi }));
        QCOMPARE(recorder.lastError, error);
        // Looks for a part of the text, because some rows name only a few characteristic words of
        // a longer message.
        QVERIFY2(recorder.lastData.contains(data), qPrintable(recorder.lastData));
    }

    // A request's success is reported once the device shows it, whenever the mount table
    // tells of the change: before the service's answer, after it, or never (the answer's
    // word is then taken after a few seconds).
    void doneOnceTheDeviceShowsIt_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("table");
        // An empty name leaves the mock unscripted, so it rewrites the table as it normally does.
        QTest::newRow("setup, table at once") << "setup" << "";
        QTest::newRow("setup, table after the answer") << "setup" << "table-later";
        // Nothing ever confirms the mount, so the outcome comes only once the backend has stopped
        // waiting for the table. This is why the comparison at the end allows 20 seconds.
        QTest::newRow("setup, table never") << "setup" << "table-never";
        QTest::newRow("teardown, table after the answer") << "teardown" << "table-later";
        QTest::newRow("teardown, table never") << "teardown" << "table-never";
        // The script for this row is set on the Unmount of the disc, since ejecting a mounted disc
        // unmounts it first.
        QTest::newRow("eject, table after the answer") << "eject" << "table-later";
    }

    void doneOnceTheDeviceShowsIt()
    {
        QFETCH(QString, operation);
        QFETCH(QString, table);
        const bool setup = operation == QLatin1String("setup");
        if (!table.isEmpty())
            script(setup ? StickObject : DiscObject,
                   setup ? QStringLiteral("Mount") : QStringLiteral("Unmount"), table,
                   QStringLiteral("0.5"));
        // For an eject the volume to watch is the disc, while the request itself goes to the
        // drive.
        Device volume(setup ? StickUdi : DiscUdi);
        Device drive(DvdUdi);
        auto *access = volume.as<StorageAccess>();
        QVERIFY(access);
        QStringList events;
        connect(access, &StorageAccess::accessibilityChanged, this,
                [&](bool accessible) { events.append(accessible ? "accessible" : "inaccessible"); });
        // What the volume shows as the outcome arrives.
        const auto done = [&](Corvane::ErrorType error) {
            // Records the state at the very moment of the signal. An outcome reported too early
            // would read "done 0, inaccessible" after a setup and never match the expected text.
            events.append(QStringLiteral("done %1, %2 at '%3'")
                                  .arg(int(error))
                                  .arg(access->isAccessible() ? "accessible" : "inaccessible",
                                       access->filePath()));
        };
        // One lambda serves all three signals: Qt lets a receiver take fewer arguments than the
        // signal has, and only the error is used.
        connect(access, &StorageAccess::setupDone, this, done);
        connect(access, &StorageAccess::teardownDone, this, done);
        connect(drive.as<OpticalDrive>(), &OpticalDrive::ejectDone, this, done);
        if (setup)
            QVERIFY(access->setup());
        else if (operation == QLatin1String("teardown"))
            QVERIFY(access->teardown());
        else
            QVERIFY(drive.as<OpticalDrive>()->eject());
        // The change of accessibility must come before the outcome. The 0 is the number of
        // NoError, and a volume that is not mounted has an empty path.
        const QStringList expected = setup
                ? QStringList{ QStringLiteral("accessible"),
                               QStringLiteral("done 0, accessible at '/media/mock/sdb1'") }
                : QStringList{ QStringLiteral("inaccessible"),
                               QStringLiteral("done 0, inaccessible at ''") };
        // Retries the whole list, so a missing, surplus or misplaced event keeps it unequal until
        // the time runs out.
        QTRY_COMPARE_WITH_TIMEOUT(events, expected, 20000);
    }

    void ejectUnmountsTheDisc()
    {
        Device drive(DvdUdi);
        Device disc(DiscUdi);
        // The premise of the test: with an unmounted disc the eject would have nothing to unmount.
        QVERIFY(disc.as<StorageAccess>()->isAccessible());
        Recorder recorder;
        recorder.watch(drive.as<OpticalDrive>());
        recorder.watch(disc.as<StorageAccess>());
        QVERIFY(drive.as<OpticalDrive>()->eject());
        QTRY_COMPARE(recorder.count(QStringLiteral("ejectDone")), 1);
        QTRY_COMPARE(recorder.count(QStringLiteral("inaccessible")), 1);
        QTest::qWait(50);
        QCOMPARE(recorder.lastError, Corvane::NoError);
        // ejectRequested, inaccessible and ejectDone. The disc's facade is watched too, so the
        // unmounting inside an eject must not appear as a teardown request of its own.
        QCOMPARE(recorder.events.size(), 3);
        QCOMPARE(recorder.events.constFirst(), QStringLiteral("ejectRequested ") + DvdUdi);
        const QDBusMessage ejected =
                sharedMockBus().mockCall(UDisks, UDisksRoot, QStringLiteral("EjectCount"), { DvdObject });
        // Asks the mock how often it ejected, so the success is checked at the service and not
        // only by signal.
        QCOMPARE(ejected.arguments().value(0).toUInt(), 1u);
    }

    void safelyRemoveTheStick()
    {
        const QString usb = QStringLiteral("/org/freedesktop/UDisks2/drives/usb");
        // startDiskService() describes only the partition sdb1; the facade under test belongs to
        // the whole disk, so its block is added here and tied to the same drive.
        call(UDisks, UDisksRoot, QStringLiteral("AddBlock"),
             { QStringLiteral("sdb"), QStringLiteral("/dev/sdb"), QStringLiteral("8:16"), usb,
               QString(), QString(), QStringList() });
        call(UDisks, UDisksRoot, QStringLiteral("SetDriveCapabilities"),
             { QVariant::fromValue(QDBusObjectPath(usb)), true, true });
        Device drive(StickDriveUdi);
        auto *facade = drive.as<StorageDrive>();
        QVERIFY(facade);
        // Before the service is asked anything, a drive on USB is taken to power off.
        QVERIFY(facade->canPowerOff());
        auto *access = Device(StickUdi).as<StorageAccess>();
        // The stick is mounted first so that the removal has something to unmount on its way.
        QVERIFY(access->setup());
        QTRY_VERIFY(access->isAccessible());

        Recorder recorder;
        recorder.watch(facade);
        recorder.watch(access);
        QVERIFY(facade->safelyRemove());
        // While the first request is running a second one is refused. The counts below show that
        // the refusal emitted nothing.
        QVERIFY(!facade->safelyRemove());
        QTRY_COMPARE(recorder.count(QStringLiteral("safelyRemoveDone")), 1);
        QVERIFY2(recorder.lastError == Corvane::NoError, qPrintable(recorder.lastData));
        // Waited for separately, as the mount table may report after the outcome.
        QTRY_VERIFY(!access->isAccessible());
        QTest::qWait(50);
        QCOMPARE(recorder.count(QStringLiteral("safelyRemoveRequested")), 1);
        QCOMPARE(recorder.events.constFirst(), QStringLiteral("safelyRemoveRequested ") + StickDriveUdi);
        QCOMPARE(recorder.count(QStringLiteral("safelyRemoveDone")), 1);
        const QDBusMessage off = sharedMockBus().mockCall(UDisks, UDisksRoot,
                                                          QStringLiteral("PowerOffCount"), { usb });
        // One power-off for two calls: the refused one never reached the service.
        QCOMPARE(off.arguments().value(0).toUInt(), 1u);
        // The kernel still shows the drive (the testbed has no power switch); the service does
        // not, and then the drive's own bus decides again.
        QVERIFY(facade->canPowerOff());

        // A drive the service cannot power off, with its medium fixed: refused, and the
        // reason says so.
        call(UDisks, UDisksRoot, QStringLiteral("AddDrive"), { QStringLiteral("usb") });
        // The block went away with the drive when it was powered off, so both are described again,
        // the drive first.
        call(UDisks, UDisksRoot, QStringLiteral("AddBlock"),
             { QStringLiteral("sdb"), QStringLiteral("/dev/sdb"), QStringLiteral("8:16"), usb,
               QString(), QString(), QStringList() });
        call(UDisks, UDisksRoot, QStringLiteral("SetDriveCapabilities"),
             { QVariant::fromValue(QDBusObjectPath(usb)), false, false });
        // The new capabilities arrive through the event loop, so the old answer may still stand
        // for a moment.
        QTRY_VERIFY(!facade->canPowerOff());
        // The call is accepted all the same, and the refusal comes through safelyRemoveDone.
        QVERIFY(facade->safelyRemove());
        // The recorder has been counting since the first removal, so the second outcome makes two.
        QTRY_COMPARE(recorder.count(QStringLiteral("safelyRemoveDone")), 2);
        QCOMPARE(recorder.lastError, Corvane::OperationFailed);
        QVERIFY2(recorder.lastData.contains(QLatin1String("neither power off nor eject")),
                 qPrintable(recorder.lastData));
    }

    void shellWaitsForTheOutcome()
    {
        // corvane-hw on this computer: the testbed, its mount table and the private bus reach it
        // through the environment.
        QProcess tool;
        tool.start(QStringLiteral(CORVANE_HW), { QStringLiteral("shell") });
        QVERIFY(tool.waitForStarted());
        // Cuts the common prefix and the slash after it, which leaves the short name given to the
        // commands.
        const QString stick = StickUdi.mid(Root.size() + 1);
        // Only the unmount is made to fail, so the two commands give one success and one error to
        // compare.
        script(StickObject, QStringLiteral("Unmount"), QStringLiteral("error"),
               QStringLiteral("org.freedesktop.UDisks2.Error.DeviceBusy|target is busy"));
        // A single arg() call fills both places marked %1. The two commands are sent together, so
        // it is up to the shell to hold back the second one.
        tool.write(QStringLiteral("mount %1\nunmount %1\n").arg(stick).toUtf8());
        // Ends the shell's input. The tool has to finish what it was asked before it exits, and
        // without this it would go on waiting for commands.
        tool.closeWriteChannel();
        QVERIFY(tool.waitForFinished(20000));
        // An unmount refused by the service is a reported result and leaves the exit code at 0.
        QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());
        QStringList lines = QString::fromUtf8(tool.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        // The mount table's report comes when it comes; the rest is in order.
        const qsizetype accessible = lines.indexOf(QStringLiteral("[accessibilityChanged] ")
                                                   + StickUdi + QStringLiteral(" accessible"));
        // The line may be absent, because the tool may exit before the report arrives; it is
        // checked neither for presence nor for place.
        if (accessible >= 0)
            lines.removeAt(accessible);
        // The outcome of the mount stands before the echo of the unmount: the shell takes the next
        // command only after the previous one is done.
        QCOMPARE(lines, QStringList({
                QStringLiteral("> mount ") + stick,
                QStringLiteral("[setupRequested] ") + StickUdi,
                QStringLiteral("mount ") + StickUdi + QStringLiteral(": requested"),
                QStringLiteral("[setupDone] ") + StickUdi + QStringLiteral(" NoError"),
                QStringLiteral("> unmount ") + stick,
                QStringLiteral("[teardownRequested] ") + StickUdi,
                QStringLiteral("unmount ") + StickUdi + QStringLiteral(": requested"),
                QStringLiteral("[teardownDone] ") + StickUdi
                        + QStringLiteral(" DeviceBusy \"target is busy\""),
        }));
    }

    void batteryFromThePowerService()
    {
        const QString error = startPowerService();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        Device battery(BatteryUdi);
        auto *facade = battery.as<Battery>();
        QVERIFY(facade);
        // The kernel's reading (75 %) until the service's (55 %) arrives, under the same UDI.
        QTRY_COMPARE(facade->chargePercent(), 55);
        // The two hours, in seconds, that startPowerService() gave the battery.
        QCOMPARE(facade->timeToEmpty(), 7200);

        // The spies are set up after the service's first values are in, so the step from 75 to 55
        // is not counted.
        QSignalSpy percent(facade, &Battery::chargePercentChanged);
        QSignalSpy state(facade, &Battery::chargeStateChanged);
        QSignalSpy toFull(facade, &Battery::timeToFullChanged);
        // Three values change in one call and each must give one signal of its own. State 1 is
        // charging in UPower's numbering.
        setBatteryProperties({ { QStringLiteral("Percentage"), 61.0 },
                               { QStringLiteral("State"), 1u },
                               { QStringLiteral("TimeToFull"), qlonglong(1800) } });
        // Waits for one of the three signals and then a little longer, so that the others, and any
        // repeat, are in before the counts are read.
        QTRY_COMPARE(toFull.count(), 1);
        QTest::qWait(50);
        QCOMPARE(percent.count(), 1);
        QCOMPARE(percent.at(0).at(0).toInt(), 61);
        QCOMPARE(percent.at(0).at(1).toString(), BatteryUdi);
        QCOMPARE(state.count(), 1);
        QCOMPARE(state.at(0).at(0).toInt(), int(Battery::Charging));
        QCOMPARE(toFull.at(0).at(0).toLongLong(), 1800);
        QCOMPARE(facade->chargeState(), Battery::Charging);

        // Without the service the kernel's reading is back, announced as a change.
        sharedMockBus().stopMock(UPower);
        // The second change is the step from the service's 61 back to the kernel's 75.
        QTRY_COMPARE(percent.count(), 2);
        QCOMPARE(facade->chargePercent(), 75);
        QCOMPARE(facade->chargeState(), Battery::Discharging);
        // The device belongs to the kernel's list, so it outlives the service that refined its
        // values.
        QVERIFY(battery.isValid());
    }

    void peripheralBatteryAddedAsTheManagerStarts()
    {
        // The service adds the mouse as it answers the manager's first listing, with a list
        // taken before the mouse came: only its signal tells of the mouse.
        const QString error = startPowerService();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QString mouse = QStringLiteral("/org/freedesktop/UPower/devices/mouse_dev_00_11");
        // Replaces the mock's listing with one that builds its answer first and adds the mouse
        // afterwards. The order of the two statements is the point: the reply lacks the mouse. The
        // condition keeps a second listing from adding it again.
        call(UPower, UPowerRoot, QStringLiteral("AddMethod"),
             { QStringLiteral("org.freedesktop.UPower"), QStringLiteral("EnumerateDevices"),
               QString(), QStringLiteral("ao"),
               QStringLiteral("ret = [k for k in objects.keys() if '/devices/' in k "
                              "and not k.endswith('/DisplayDevice')]\n"
                              "if '%1' not in objects:\n"
                              "    self.AddDischargingBattery('mouse_dev_00_11', "
                              "'Wireless Mouse', 30.0, 0)").arg(mouse) });
        Corvane::DeviceNotifier *notifier = Corvane::DeviceNotifier::instance();
        // Set up before the event loop runs, so the announcement cannot be missed.
        QSignalSpy added(notifier, &Corvane::DeviceNotifier::deviceAdded);
        // The kernel's battery is there at once, without any answer from the service.
        QVERIFY(Device(BatteryUdi).isValid());
        // A device known only to the power service gets a UDI from the root, "upower" and the last
        // part of its object path.
        const QString udi = Root + QStringLiteral("/upower/mouse_dev_00_11");
        QTRY_COMPARE_WITH_TIMEOUT(added.count(), 1, 20000);
        QCOMPARE(added.at(0).at(0).toString(), udi);
        QCOMPARE(Device(udi).as<Battery>()->chargePercent(), 30);
        // The listing itself still counts: the laptop's battery takes its 55 percent from it.
        QTRY_COMPARE(Device(BatteryUdi).as<Battery>()->chargePercent(), 55);
        // The mouse is announced once, and the laptop's battery not at all, since the service's
        // entry for it merges into the kernel's device.
        QCOMPARE(added.count(), 1);
    }

    // The first picture of the machine is complete once the power service has answered, or
    // is found absent: its peripherals are announced by then, and the kernel's battery reads
    // the service's values.
    void readyOnceThePowerServiceAnswered_data()
    {
        QTest::addColumn<bool>("running");
        QTest::newRow("service with a peripheral") << true;
        QTest::newRow("service absent") << false;
    }

    void readyOnceThePowerServiceAnswered()
    {
        QFETCH(bool, running);
        const QString mouse = Root + QStringLiteral("/upower/mouse_dev_00_11");
        // The mouse is added before the notifier is first used, so here it is already part of the
        // first listing.
        if (running) {
            const QString error = startPowerService();
            QVERIFY2(error.isEmpty(), qPrintable(error));
            sharedMockBus().mockCall(UPower, UPowerRoot, QStringLiteral("AddDischargingBattery"),
                                     { QStringLiteral("mouse_dev_00_11"),
                                       QStringLiteral("Wireless Mouse"), 30.0, qlonglong(0) });
        }
        Corvane::DeviceNotifier *notifier = Corvane::DeviceNotifier::instance();
        QStringList events;
        // Both signals write to one list, which makes their order part of the comparison.
        connect(notifier, &Corvane::DeviceNotifier::deviceAdded, this,
                [&](const QString &udi) { events.append(udi); });
        connect(notifier, &Corvane::DeviceNotifier::ready, this, [&] {
            // Reads the percentage inside the handler, so the text shows what a program would see
            // at the moment of ready().
            events.append(QStringLiteral("ready, battery at %1 %")
                                  .arg(Device(BatteryUdi).as<Battery>()->chargePercent()));
        });
        // The service is asked without blocking: nothing is in before the event loop runs.
        QVERIFY(!notifier->isReady());
        QVERIFY(!Device(mouse).isValid());
        // With the service the mouse has to come before ready() and the battery read 55; without
        // it ready() comes alone, at the kernel's 75.
        const QStringList expected = running
                ? QStringList{ mouse, QStringLiteral("ready, battery at 55 %") }
                : QStringList{ QStringLiteral("ready, battery at 75 %") };
        QTRY_COMPARE_WITH_TIMEOUT(events, expected, 20000);
        QVERIFY(notifier->isReady());
        QCOMPARE(Device(mouse).isValid(), running);
    }

    // The commands that answer once wait for the first picture: the batteries that only the
    // power service knows are in the answer; a service that does not answer delays it by a
    // few seconds, after which the answer comes with what the kernel lists, and a warning.
    void oneShotCommandsWaitForThePowerService_data()
    {
        QTest::addColumn<bool>("answering");
        QTest::newRow("service answering") << true;
        QTest::newRow("service not answering") << false;
    }

    void oneShotCommandsWaitForThePowerService()
    {
        QFETCH(bool, answering);
        const QString error = startPowerService();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        sharedMockBus().mockCall(UPower, UPowerRoot, QStringLiteral("AddDischargingBattery"),
                                 { QStringLiteral("mouse_dev_00_11"),
                                   QStringLiteral("Wireless Mouse"), 30.0, qlonglong(0) });
        // Suspended after the calls above, which still need its answers. It keeps its name on the
        // bus, so the tool sees a service that is present but silent, which differs from an absent
        // one.
        if (!answering)
            sharedMockBus().suspendMock(UPower, true);
        QProcess tool;
        tool.start(QStringLiteral(CORVANE_HW), { QStringLiteral("query"), QStringLiteral("IS Battery") });
        // Has to leave room for the tool's own wait of five seconds in the silent case.
        QVERIFY(tool.waitForFinished(30000));
        const QString out = QString::fromUtf8(tool.readAllStandardOutput());
        const QString err = QString::fromUtf8(tool.readAllStandardError());
        QVERIFY2(tool.exitCode() == 0, qPrintable(err));
        // The kernel's battery is in the output in both cases; only the mouse depends on the
        // service.
        QVERIFY2(out.contains(BatteryUdi.mid(Root.size() + 1)), qPrintable(out));
        QCOMPARE(out.contains(QLatin1String("upower/mouse_dev_00_11")), answering);
        QCOMPARE(err.contains(QLatin1String("did not answer within 5 s")), !answering);
        // With an answering service the tool has nothing to warn about, so its error output must
        // stay empty.
        if (answering)
            QVERIFY2(err.isEmpty(), qPrintable(err));
    }

    void peripheralBatteryOfTheService()
    {
        const QString error = startPowerService();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        Corvane::DeviceNotifier *notifier = Corvane::DeviceNotifier::instance();
        // Uses the device list once before the mouse exists, so the mouse is an addition to a
        // machine already in use.
        QVERIFY(Device(BatteryUdi).isValid());
        QSignalSpy added(notifier, &Corvane::DeviceNotifier::deviceAdded);
        QSignalSpy removed(notifier, &Corvane::DeviceNotifier::deviceRemoved);
        const QDBusMessage reply = sharedMockBus().mockCall(
                UPower, UPowerRoot, QStringLiteral("AddDischargingBattery"),
                { QStringLiteral("mouse_dev_00_11"), QStringLiteral("Wireless Mouse"), 30.0, qlonglong(0) });
        // The path comes from the mock's reply and is needed again to remove the device.
        const QString path = reply.arguments().value(0).toString();
        const QString udi = Root + QStringLiteral("/upower/mouse_dev_00_11");
        // The service is a Python process started just now: on a loaded machine its first
        // answers may take seconds.
        QTRY_COMPARE_WITH_TIMEOUT(added.count(), 1, 20000);
        QCOMPARE(added.at(0).at(0).toString(), udi);
        Device mouse(udi);
        QCOMPARE(mouse.product(), QStringLiteral("Wireless Mouse"));
        // The mouse has no kernel device to hang from here, so its parent is the root of the tree.
        QCOMPARE(mouse.parentUdi(), Root);
        QCOMPARE(mouse.as<Battery>()->chargePercent(), 30);

        // Takes the mouse away at the service; the backend has to follow with one deviceRemoved,
        // after which the UDI is no longer valid.
        call(UPower, UPowerRoot, QStringLiteral("RemoveDevice"),
             { QVariant::fromValue(QDBusObjectPath(path)) });
        QTRY_COMPARE_WITH_TIMEOUT(removed.count(), 1, 20000);
        QCOMPARE(removed.at(0).at(0).toString(), udi);
        QVERIFY(!Device(udi).isValid());
    }
};

CORVANE_TEST(TestServices)

#include "tst_services.moc"
