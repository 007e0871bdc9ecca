// SPDX-License-Identifier: MIT
// The fake machine as an application's test sees it: storage operations that answer later,
// batteries whose every value changes, drives unplugged with their volumes, devices that were
// not in the machine file.
#include "../common/testmachine.h"
#include "../common/testregistry.h"

#include <corvane/device.h>
#include <corvane/devicenotifier.h>
#include <corvane/fakemachine.h>
#include <corvane/genericinterface.h>
#include <corvane/interfaces/battery.h>
#include <corvane/interfaces/opticaldrive.h>
#include <corvane/interfaces/storageaccess.h>
#include <corvane/interfaces/storagedrive.h>

#include <QtCore/QMetaEnum>
#include <QtCore/QPointer>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using namespace Corvane;

namespace {

// An application object that mounts a volume and reports when the backend has answered.
class VolumeMounter : public QObject
{
    Q_OBJECT
public:
    // The Device is a temporary, so the interface pointer it hands out is kept in a QPointer,
    // which turns null if the object is destroyed while the mounter still exists. The three
    // connections append to one list, and that list is therefore the order in which the signals
    // arrived.
    explicit VolumeMounter(const QString &udi)
        : access(Device(udi).as<StorageAccess>())
    {
        connect(access, &StorageAccess::setupRequested, this,
                [this] { events.append(QStringLiteral("requested")); });
        connect(access, &StorageAccess::accessibilityChanged, this, [this](bool accessible) {
            events.append(accessible ? QStringLiteral("accessible")
                                     : QStringLiteral("inaccessible"));
        });
        // The state is read inside the signal on purpose: mountedWhenDone tells whether the volume
        // was already accessible at the moment of the answer, which a check made after waiting
        // could not tell. finished comes last so that whoever waits on it finds the fields filled.
        connect(access, &StorageAccess::setupDone, this,
                [this](ErrorType e, const QVariant &data, const QString &) {
                    events.append(QStringLiteral("done"));
                    error = e;
                    errorData = data;
                    mountedWhenDone = access->isAccessible();
                    Q_EMIT finished();
                });
    }

    bool mount() { return access->setup(); }

    QPointer<StorageAccess> access;
    QStringList events;
    // Starts as a failure, so the success row cannot pass on an untouched default: NoError can
    // only come from the setupDone handler.
    ErrorType error = OperationFailed;
    QVariant errorData;
    bool mountedWhenDone = false;

Q_SIGNALS:
    void finished();
};

// A battery widget's model: one line per typed signal, with the value the signal carried and
// the value the getter answered from inside the signal.
class BatteryModel : public QObject
{
    Q_OBJECT
public:
    // Connect before changing a value, because the model records signals only and takes no
    // starting snapshot. The order of the connections does not decide the order of the lines: the
    // generic one is made last, yet the expected lists have its line first, since that signal is
    // emitted first.
    explicit BatteryModel(const QString &udi)
        : battery(Device(udi).as<Battery>())
    {
        Battery *b = battery;
        watch(&Battery::presentStateChanged, "present", &Battery::isPresent);
        watch(&Battery::chargePercentChanged, "chargePercent", &Battery::chargePercent);
        watch(&Battery::capacityChanged, "capacity", &Battery::capacity);
        watch(&Battery::powerSupplyStateChanged, "powerSupply", &Battery::isPowerSupply);
        // Written out because watch() cannot serve here: the signal carries an int while the
        // getter returns an enum, so Value would be deduced as two different types. qOverload
        // names the wanted signature, and both values are compared as plain integers.
        connect(b, qOverload<int, const QString &>(&Battery::chargeStateChanged), this,
                [this](int state) {
                    record("chargeState", state, int(battery->chargeState()));
                });
        watch(&Battery::timeToEmptyChanged, "timeToEmpty", &Battery::timeToEmpty);
        watch(&Battery::timeToFullChanged, "timeToFull", &Battery::timeToFull);
        watch(&Battery::energyChanged, "energy", &Battery::energy);
        watch(&Battery::energyFullChanged, "energyFull", &Battery::energyFull);
        watch(&Battery::energyFullDesignChanged, "energyFullDesign", &Battery::energyFullDesign);
        watch(&Battery::energyRateChanged, "energyRate", &Battery::energyRate);
        watch(&Battery::voltageChanged, "voltage", &Battery::voltage);
        watch(&Battery::temperatureChanged, "temperature", &Battery::temperature);
        watch(&Battery::remainingTimeChanged, "remainingTime", &Battery::remainingTime);
        auto *generic = Device(udi).as<GenericInterface>();
        // Only the first key of the map is recorded. QMap sorts its keys, so a change of several
        // properties in one signal would show as one line with the alphabetically first name.
        // firstKey() needs a map that is not empty.
        connect(generic, &GenericInterface::propertyChanged, this,
                [this](const QMap<QString, int> &changes) {
                    lines.append(QStringLiteral("property ") + changes.firstKey());
                });
    }

    QPointer<Battery> battery;
    QStringList lines;

private:
    // Value is deduced from the signal and from the getter, and both must give the same type, so a
    // pair that does not match fails to compile. The udi argument of the signal is dropped, as a
    // slot may take fewer arguments than the signal has.
    template<typename Value>
    void watch(void (Battery::*signal)(Value, const QString &), const char *name,
               Value (Battery::*getter)() const)
    {
        // The getter is called while the signal is being delivered. If a value were announced
        // before it was stored, the line would end in the old value, for example "voltage 12.6"
        // followed by the previous voltage instead of "voltage 12.6 12.6".
        connect(battery.data(), signal, this, [this, name, getter](Value value) {
            record(name, value, (battery->*getter)());
        });
    }
    template<typename Value>
    void record(const char *name, Value value, Value getter)
    {
        // QVariant gives one text form for booleans, integers and doubles: false becomes "false",
        // 60 becomes "60" and 12.5 becomes "12.5". The expected strings of the data rows are
        // written in that form, so a different formatting here breaks them.
        lines.append(QStringLiteral("%1 %2 %3")
                             .arg(QLatin1String(name))
                             .arg(QVariant(value).toString(), QVariant(getter).toString()));
    }
};

// What an application sees while a drive is removed: the drive's signals, every storage
// access of the machine and the notifier's removals, in order, with udis by their last part.
class RemovalRecorder : public QObject
{
    Q_OBJECT
public:
    // Build it after the machine file is loaded and before the removal is asked for. The storage
    // accesses are listed once, here, so a volume that is plugged in later is not watched and a
    // new recorder is needed for it.
    explicit RemovalRecorder(const QString &driveUdi)
        : drive(Device(driveUdi).as<StorageDrive>())
    {
        connect(drive, &StorageDrive::safelyRemoveRequested, this,
                [this](const QString &udi) { add(QStringLiteral("requested"), udi); });
        connect(drive, &StorageDrive::safelyRemoveDone, this,
                [this](ErrorType error, const QVariant &data, const QString &udi) {
                    // Gives lines such as "done stick NoError" or "done busy DeviceBusy 'files on
                    // it are open'". The quoted part is added only for a valid QVariant, so a
                    // success without data has no trailing quotes.
                    QString text = QStringLiteral("done ") + name(udi) + u' '
                            + QLatin1String(QMetaEnum::fromType<ErrorType>().valueToKey(error));
                    if (data.isValid())
                        text += QStringLiteral(" '%1'").arg(data.toString());
                    events.append(text);
                    Q_EMIT finished();
                });
        // The accesses of the whole machine are watched, not just those below the drive.
        // Unmounting a volume of some other drive would therefore appear as an extra event and
        // fail the comparison.
        const QList<Device> accesses = Device::listFromType(DeviceInterface::StorageAccess);
        for (const Device &device : accesses) {
            connect(device.as<StorageAccess>(), &StorageAccess::accessibilityChanged, this,
                    [this](bool accessible, const QString &udi) {
                        add(accessible ? QStringLiteral("accessible")
                                       : QStringLiteral("inaccessible"),
                            udi);
                    });
        }
        // Not filtered by drive either, so the list also shows a removal that should not have
        // happened. The signal can come for the drive itself, after which the drive pointer may be
        // null; the handler uses only the udi it is given.
        connect(DeviceNotifier::instance(), &DeviceNotifier::deviceRemoved, this,
                [this](const QString &udi) { add(QStringLiteral("removed"), udi); });
    }

    QPointer<StorageDrive> drive;
    QStringList events;

Q_SIGNALS:
    void finished();

private:
    // Section -1 is the text after the last slash: "/org/nembra/corvane/fakehw/card_vol" becomes
    // "card_vol".
    static QString name(const QString &udi) { return udi.section(QLatin1Char('/'), -1); }
    void add(const QString &what, const QString &udi) { events.append(what + u' ' + name(udi)); }
};

// Serves spies on deviceAdded and deviceRemoved alike, as both carry the udi as their first
// argument. The result covers everything since the spy was made or last cleared, in the order of
// emission, so later comparisons must repeat the earlier entries or clear the spy first.
QStringList removedOrAdded(const QSignalSpy &spy)
{
    QStringList udis;
    for (const QList<QVariant> &arguments : spy)
        udis.append(arguments.at(0).toString().section(QLatin1Char('/'), -1));
    return udis;
}

} // namespace

// Qt Test calls init() before each test function and before each row of a data-driven one, so a
// row starts from a freshly chosen machine and may change it at will. A slot ending in _data fills
// the table for the slot of the same name without the ending.
class tst_TestDouble : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanupTestCase();

    void mountWaitsForSetupDone_data();
    void mountWaitsForSetupDone();
    void operationsStaySynchronousByDefault();
    void pendingRequestRefusesASecond();
    void misspeltResultsFail();
    void ejectTakesTheDiscOut();
    void safelyRemoveReleasesTheDrive_data();
    void safelyRemoveReleasesTheDrive();
    void safelyRemoveOneAtATime();

    void batteryModelSeesEverySignal_data();
    void batteryModelSeesEverySignal();

    void unplugTakesTheSubtree();
    void devicesAddedAtRunTime();
    void fragmentsRefused_data();
    void fragmentsRefused();
};

// The expected message has to be registered before the machine is loaded. Qt Test also fails a
// test whose ignored message never comes, so this line doubles as a check that a machine file is
// really parsed for each row.
void tst_TestDouble::init()
{
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("Parsing fake"));
    useMachine(QStringLiteral("removable-media.xml"));
    DeviceNotifier::instance();
}

void tst_TestDouble::cleanupTestCase()
{
    useMachine(QString());
}

// The error travels as an int and is cast back in the test. The data column is a QVariant so that
// rows can hold nothing, a string or a number, which checks that the payload arrives with its
// value intact and not as text only.
void tst_TestDouble::mountWaitsForSetupDone_data()
{
    QTest::addColumn<bool>("inject");
    QTest::addColumn<int>("error");
    QTest::addColumn<QVariant>("errorData");

    QTest::newRow("success") << true << int(NoError) << QVariant();
    QTest::newRow("permission denied") << true << int(PermissionDenied)
                                       << QVariant(QStringLiteral("not in group disk"));
    QTest::newRow("busy") << true << int(DeviceBusy) << QVariant(42);
    // With inject false the test sets no result, so the expected error and text must match what
    // the machine file itself says about usb_data. Changing that file means changing this row.
    QTest::newRow("keys of the machine file")
            << false << int(PermissionDenied)
            << QVariant(QStringLiteral("not allowed to mount Data"));
}

void tst_TestDouble::mountWaitsForSetupDone()
{
    QFETCH(bool, inject);
    QFETCH(int, error);
    QFETCH(QVariant, errorData);

    const QString volume = fakeUdi("usb_data");
    if (inject)
        QVERIFY(FakeMachine::setOperationResult(volume, FakeMachine::Setup, ErrorType(error),
                                                errorData, 10));
    VolumeMounter mounter(volume);
    QSignalSpy finished(&mounter, &VolumeMounter::finished);
    // True means only that the request was accepted, even in the rows that end in an error. The
    // outcome is known from setupDone alone.
    QVERIFY(mounter.mount());
    // Nothing is answered before the event loop runs.
    QCOMPARE(mounter.events, QStringList(QStringLiteral("requested")));
    QVERIFY(finished.wait(2000));
    QCOMPARE(finished.count(), 1);

    const bool success = error == NoError;
    QCOMPARE(int(mounter.error), error);
    QCOMPARE(mounter.errorData, errorData);
    QCOMPARE(mounter.mountedWhenDone, success);
    QCOMPARE(mounter.access->isAccessible(), success);
    // On success the accessibility change has to come before the answer, so an application may use
    // the mount point as soon as it hears done. On failure no accessibility change may be seen at
    // all.
    QCOMPARE(mounter.events, success ? QStringList({"requested", "accessible", "done"})
                                     : QStringList({"requested", "done"}));
    // Exactly once: nothing more arrives later.
    QTest::qWait(30);
    QCOMPARE(finished.count(), 1);
}

// usb_photos has no result configured, so teardown() has already unmounted the volume when it
// returns, and neither the requested nor the done signal is used. Applications that never set a
// result depend on this.
void tst_TestDouble::operationsStaySynchronousByDefault()
{
    auto *access = Device(fakeUdi("usb_photos")).as<StorageAccess>();
    QSignalSpy requested(access, &StorageAccess::teardownRequested);
    QSignalSpy done(access, &StorageAccess::teardownDone);
    QVERIFY(access->teardown());
    QVERIFY(!access->isAccessible());
    // Runs the event loop once before the counts are checked, so a signal that was merely queued
    // would be caught and not mistaken for silence.
    QCoreApplication::processEvents();
    QCOMPARE(requested.count(), 0);
    QCOMPARE(done.count(), 0);
    // Reading the result keys adds none to a device that has none.
    QVERIFY(!Device(fakeUdi("usb_photos")).as<GenericInterface>()->propertyExists(
            QStringLiteral("teardownResult")));

    // The optical drive of a machine file without an eject result refuses, as ever; a
    // cleared setting gives the keys back.
    const QString dvd = fakeUdi("dvd");
    // Without its ejectResult the drive has no configured answer, and eject() returns false
    // straight away. init() loads the machine again for the next test, so the key does not have to
    // be put back.
    QVERIFY(FakeMachine::removeProperty(dvd, QStringLiteral("ejectResult")));
    QVERIFY(!Device(dvd).as<OpticalDrive>()->eject());
    QVERIFY(FakeMachine::setOperationResult(fakeUdi("usb_data"), FakeMachine::Setup, NoError));
    QVERIFY(FakeMachine::clearOperationResult(fakeUdi("usb_data"), FakeMachine::Setup));
    QVERIFY(FakeMachine::setOperationResult(fakeUdi("usb_photos"), FakeMachine::Setup, NoError));
    // A udi that names no device of the machine is refused, so a typing error in a test shows at
    // the call itself.
    QVERIFY(!FakeMachine::setOperationResult(fakeUdi("nothing"), FakeMachine::Setup, NoError));
}

// Follows one volume through a teardown and then a setup, because each half needs the state the
// other leaves: mounted at the start, unmounted in between.
void tst_TestDouble::pendingRequestRefusesASecond()
{
    const QString volume = fakeUdi("usb_photos");
    // A zero as last argument still means a later answer, not a synchronous one: after teardown()
    // has returned true the volume is still accessible, and it changes only once the event loop
    // runs.
    QVERIFY(FakeMachine::setOperationResult(volume, FakeMachine::Teardown, NoError, QVariant(),
                                            0));
    auto *access = Device(volume).as<StorageAccess>();
    QSignalSpy done(access, &StorageAccess::teardownDone);
    QVERIFY(access->teardown());
    QVERIFY(!access->teardown());
    QVERIFY(access->isAccessible());
    QVERIFY(done.wait(2000));
    QCOMPARE(done.count(), 1);
    QVERIFY(!access->isAccessible());
    // Torn down, a second teardown is refused at once, as a synchronous one would be.
    QVERIFY(!access->teardown());

    // A device broken while its request is pending reports the failure.
    QVERIFY(FakeMachine::setOperationResult(volume, FakeMachine::Setup, NoError));
    QSignalSpy setupDone(access, &StorageAccess::setupDone);
    QVERIFY(access->setup());
    // Broken after setup() was accepted but before the event loop has run. The state at the time
    // of the answer counts, so the configured NoError gives way to OperationFailed and the volume
    // stays unmounted.
    QVERIFY(FakeMachine::setBroken(volume, true));
    QVERIFY(setupDone.wait(2000));
    QCOMPARE(setupDone.at(0).at(0).value<ErrorType>(), OperationFailed);
    QVERIFY(!access->isAccessible());
}

void tst_TestDouble::misspeltResultsFail()
{
    // A name that is not an error name still makes the operation answer, with a failure, and a
    // delay that is not a number is none.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("Parsing fake"));
    useMachine(QStringLiteral("misspelt-results.xml"));
    auto *access = Device(fakeUdi("volume")).as<StorageAccess>();
    auto *drive = Device(fakeUdi("dvd")).as<OpticalDrive>();
    QSignalSpy setupDone(access, &StorageAccess::setupDone);
    QSignalSpy ejectDone(drive, &OpticalDrive::ejectDone);
    QVERIFY(access->setup());
    QVERIFY(drive->eject());
    // The two operations belong to different devices and may answer in either order, even in the
    // same turn of the event loop. Polling the sum copes with that, whereas waiting on one spy and
    // then on the other could miss an answer that had already come.
    QTRY_COMPARE(setupDone.count() + ejectDone.count(), 2);
    QCOMPARE(setupDone.at(0).at(0).value<ErrorType>(), OperationFailed);
    QCOMPARE(ejectDone.at(0).at(0).value<ErrorType>(), OperationFailed);
    QVERIFY(!access->isAccessible());
}

void tst_TestDouble::ejectTakesTheDiscOut()
{
    const QString dvd = fakeUdi("dvd");
    const QString disc = fakeUdi("dvd_disc");
    auto *drive = Device(dvd).as<OpticalDrive>();
    // Proves that the film is found while the disc is in, without which the same lookup failing
    // after the eject would show nothing.
    QVERIFY(Device::storageAccessFromPath(QStringLiteral("/media/dvd/film")).isValid());

    QStringList events;
    connect(drive, &OpticalDrive::ejectPressed, this,
            [&events] { events.append(QStringLiteral("pressed")); });
    connect(drive, &OpticalDrive::ejectRequested, this,
            [&events] { events.append(QStringLiteral("requested")); });
    connect(DeviceNotifier::instance(), &DeviceNotifier::deviceRemoved, drive,
            [&events](const QString &udi) { events.append(QStringLiteral("removed ") + udi); });
    QSignalSpy done(drive, &OpticalDrive::ejectDone);
    connect(drive, &OpticalDrive::ejectDone, this,
            [&events] { events.append(QStringLiteral("done")); });

    // The button only announces that it was pressed; the disc is still in. It leaves when the
    // application answers with eject(), which is why "removed" follows "requested" in the list
    // below and not "pressed".
    QVERIFY(FakeMachine::pressEjectButton(dvd));
    QVERIFY(drive->eject());
    QVERIFY(done.wait(2000));
    // The disc is gone before done is told, so an application that looks for it from its ejectDone
    // handler no longer finds it.
    QCOMPARE(events, QStringList({"pressed", "requested", "removed " + disc, "done"}));
    QCOMPARE(done.at(0).at(0).value<ErrorType>(), NoError);
    QVERIFY(!Device(disc).isValid());
    QVERIFY(!Device::storageAccessFromPath(QStringLiteral("/media/dvd/film")).isValid());

    // A failed eject leaves the disc in.
    QVERIFY(FakeMachine::plug(disc));
    // Overrides the successful result that the first eject of this test took from the machine
    // file. The spy is not cleared between the two, so this second answer is at index 1.
    QVERIFY(FakeMachine::setOperationResult(dvd, FakeMachine::Eject, DeviceBusy,
                                            QStringLiteral("in use")));
    QVERIFY(drive->eject());
    QVERIFY(done.wait(2000));
    QCOMPARE(done.at(1).at(0).value<ErrorType>(), DeviceBusy);
    QCOMPARE(done.at(1).at(1), QVariant(QStringLiteral("in use")));
    QVERIFY(Device(disc).isValid());
    // A device that is not an optical drive has no button to press, and the call says so by
    // returning false.
    QVERIFY(!FakeMachine::pressEjectButton(fakeUdi("usb")));
}

// The events column holds the complete sequence, and its first entry is also what the test expects
// before the event loop runs. Each row therefore has to begin with its "requested" line.
void tst_TestDouble::safelyRemoveReleasesTheDrive_data()
{
    QTest::addColumn<QString>("drive");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<bool>("driveStays");
    QTest::addColumn<QStringList>("stillMounted");

    // Volumes are unmounted first, then the unlocked volume stick_clear goes, and only then is
    // done told. The drive and its remaining children leave after that, children before parents,
    // so the drive still exists while the application handles the answer.
    QTest::newRow("stick powers off after its volumes and container")
            << QStringLiteral("stick")
            << QStringList{"requested stick", "inaccessible stick_clear",
                           "inaccessible stick_data", "removed stick_clear",
                           "done stick NoError", "removed stick_crypt", "removed stick_data",
                           "removed stick"}
            << false << QStringList();
    // The contrast to the row above: only the card is removed, before done, and driveStays is true
    // because the reader itself remains a device of the machine.
    QTest::newRow("card reader ejects its card and stays")
            << QStringLiteral("reader")
            << QStringList{"requested reader", "inaccessible reader_card",
                           "removed reader_card", "done reader NoError"}
            << true << QStringList();
    QTest::newRow("internal disk can do neither: nothing unmounted")
            << QStringLiteral("disk")
            << QStringList{"requested disk",
                           "done disk OperationFailed 'the drive can neither be powered off nor "
                           "have its medium ejected'"}
            << true << QStringList{"disk_root"};
    QTest::newRow("error of the machine file: nothing unmounted")
            << QStringLiteral("busy")
            << QStringList{"requested busy", "done busy DeviceBusy 'files on it are open'"}
            << true << QStringList{"busy_data"};
}

// Runs one drive of safe-removal.xml through a whole removal and compares the full list of events,
// so an additional, absent or reordered step fails the row.
void tst_TestDouble::safelyRemoveReleasesTheDrive()
{
    QFETCH(QString, drive);
    QFETCH(QStringList, events);
    QFETCH(bool, driveStays);
    QFETCH(QStringList, stillMounted);

    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("Parsing fake"));
    useMachine(QStringLiteral("safe-removal.xml"));
    // fakeUdi() is given a C string here, so the name is converted to Latin-1 first. The temporary
    // byte array lives until the end of the statement, which is long enough for the call.
    const QString udi = fakeUdi(drive.toLatin1().constData());
    RemovalRecorder recorder(udi);
    QVERIFY(recorder.drive);
    QSignalSpy finished(&recorder, &RemovalRecorder::finished);
    QVERIFY(recorder.drive->safelyRemove());
    // Only the request before the event loop runs.
    QCOMPARE(recorder.events, QStringList{events.constFirst()});
    QVERIFY(finished.wait(2000));
    // Objects handed to deleteLater() are destroyed by DeferredDelete events, which are sent
    // explicitly here. Otherwise the drive pointer of the recorder might still be set when the
    // check below expects it to be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // finished is emitted from inside the done signal, yet the list must already contain the
    // removals that follow done. They have to be carried out by the time the wait returns, not at
    // some later moment.
    QCOMPARE(recorder.events, events);
    QCOMPARE(Device(udi).isValid(), driveStays);
    QCOMPARE(bool(recorder.drive), driveStays);
    for (const QString &volume : stillMounted)
        QVERIFY(Device(fakeUdi(volume.toLatin1().constData())).as<StorageAccess>()->isAccessible());
    // Exactly once.
    QTest::qWait(20);
    QCOMPARE(finished.count(), 1);

    if (!driveStays) {
        // Plugged back, the drive comes with what it held and can be removed again.
        QVERIFY(FakeMachine::plug(udi));
        QVERIFY(Device(fakeUdi("stick_data")).isValid());
        // A new recorder is needed: the old one's drive pointer is null and it is connected to the
        // volumes as they were before the removal.
        RemovalRecorder again(udi);
        QSignalSpy finishedAgain(&again, &RemovalRecorder::finished);
        QVERIFY(again.drive->safelyRemove());
        QVERIFY(finishedAgain.wait(2000));
        // Three removals follow done: stick_crypt, stick_data and stick. In a full run of eight
        // events done is therefore at index 8 - 4 = 4. Counting from the end keeps the check
        // independent of how many steps came before. The names are fixed, so another row with
        // driveStays false would need its own here.
        QCOMPARE(again.events.at(again.events.size() - 4), QStringLiteral("done stick NoError"));
    }
    useMachine(QStringLiteral("removable-media.xml"));
}

void tst_TestDouble::safelyRemoveOneAtATime()
{
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("Parsing fake"));
    useMachine(QStringLiteral("safe-removal.xml"));
    const QString stick = fakeUdi("stick");
    auto *drive = Device(stick).as<StorageDrive>();
    QVERIFY(drive->canPowerOff());
    // Not being able to power off does not rule out a safe removal: this same reader is released
    // by ejecting its card in the rows above.
    QVERIFY(!Device(fakeUdi("reader")).as<StorageDrive>()->canPowerOff());

    // A test's result wins over the keys, and an error changes nothing.
    QVERIFY(FakeMachine::setOperationResult(stick, FakeMachine::SafelyRemove, PermissionDenied,
                                            QStringLiteral("not at the console"), 5));
    QSignalSpy done(drive, &StorageDrive::safelyRemoveDone);
    QSignalSpy requested(drive, &StorageDrive::safelyRemoveRequested);
    QVERIFY(drive->safelyRemove());
    // One removal at a time: the second call is refused while the first waits for its answer, and
    // it emits no second requested signal, as the count below shows.
    QVERIFY(!drive->safelyRemove());
    QCOMPARE(requested.count(), 1);
    QVERIFY(done.wait(2000));
    QCOMPARE(done.count(), 1);
    QCOMPARE(done.at(0).at(0).value<ErrorType>(), PermissionDenied);
    QCOMPARE(done.at(0).at(1), QVariant(QStringLiteral("not at the console")));
    // The third argument is the full udi, so one slot can serve several drives.
    QCOMPARE(done.at(0).at(2).toString(), stick);
    QVERIFY(Device(fakeUdi("stick_data")).as<StorageAccess>()->isAccessible());

    // A broken drive refuses at once; one broken while its removal is pending fails.
    QVERIFY(FakeMachine::clearOperationResult(stick, FakeMachine::SafelyRemove));
    QVERIFY(FakeMachine::setBroken(stick, true));
    QVERIFY(!drive->safelyRemove());
    QVERIFY(FakeMachine::setBroken(stick, false));
    QVERIFY(drive->safelyRemove());
    QVERIFY(FakeMachine::setBroken(stick, true));
    QVERIFY(done.wait(2000));
    QCOMPARE(done.at(1).at(0).value<ErrorType>(), OperationFailed);
    QVERIFY(Device(stick).isValid());
    // Of the four calls so far two were accepted, the first one and the one made after the repair.
    // The refusal while pending and the one while broken told the application nothing.
    QCOMPARE(requested.count(), 2);

    // An application that pulls the drive out while its volumes are unmounted ends the
    // removal: the drive and its facades are gone, and nothing more is told.
    QVERIFY(FakeMachine::setBroken(stick, false));
    auto *data = Device(fakeUdi("stick_data")).as<StorageAccess>();
    // Pulls the stick out from within the first unmount, that is, in the middle of the removal.
    // The removal has to cope with its drive and the remaining volumes vanishing between two of
    // its own steps.
    connect(data, &StorageAccess::accessibilityChanged, this,
            [stick] { FakeMachine::unplug(stick, FakeMachine::WithChildren); });
    QPointer<StorageDrive> guarded(drive);
    QVERIFY(drive->safelyRemove());
    // safelyRemove() has only accepted the request at this point; the unmount that triggers the
    // unplugging happens later, so the condition is polled while events are processed.
    QTRY_VERIFY(!Device(stick).isValid());
    QVERIFY(!guarded);
    // Lets the event loop run on after the drive has gone, so that a step of the removal still
    // waiting would run here, with this machine loaded, and not during a later test.
    QTest::qWait(20);
    useMachine(QStringLiteral("removable-media.xml"));
}

// The control column is a property name, a space and a value, such as "energy 12.5". The test
// picks the setter from the name, so a row for a new property also needs a branch there.
void tst_TestDouble::batteryModelSeesEverySignal_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QStringList>("expected");

    // Builds the expected list: the generic line, made from the name in front of the space, then
    // the typed line. A null typed text means that the generic line must be the only one.
    auto row = [](const char *name, const char *control, const char *typed) {
        const QString property = QString::fromLatin1(control).section(QLatin1Char(' '), 0, 0);
        QStringList lines{QStringLiteral("property ") + property};
        if (typed)
            lines.append(QLatin1String(typed));
        QTest::newRow(name) << QString::fromLatin1(control) << lines;
    };
    row("presence", "isPresent false", "present false false");
    row("capacity", "capacity 75", "capacity 75 75");
    row("power supply", "isPowerSupply false", "powerSupply false false");
    row("time to empty", "timeToEmpty 60", "timeToEmpty 60 60");
    row("time to full", "timeToFull 120", "timeToFull 120 120");
    row("energy", "energy 12.5", "energy 12.5 12.5");
    row("energy full", "energyFull 40", "energyFull 40 40");
    row("energy full design", "energyFullDesign 44", "energyFullDesign 44 44");
    row("energy rate", "energyRate 3.25", "energyRate 3.25 3.25");
    row("voltage", "voltage 12.6", "voltage 12.6 12.6");
    row("temperature", "temperature 41.5", "temperature 41.5 41.5");
    row("remaining time", "remainingTime 300", "remainingTime 300 300");
    row("rechargeable, which has no typed signal", "isRechargeable false", nullptr);
    // The value set and the value reported differ here: a level of 20 is announced as 25 percent.
    // The name in the typed line is also not that of the property, so this row shows a derived
    // value and not an echo of the control.
    row("charge level", "currentLevel 20", "chargePercent 25 25");
    row("charge state", "chargeState 1", "chargeState 1 1");
}

// Splits the control at its first space, calls the one matching setter and compares the lines it
// caused. The model must exist before the setter runs, since it hears only later changes.
void tst_TestDouble::batteryModelSeesEverySignal()
{
    QFETCH(QString, control);
    QFETCH(QStringList, expected);

    const QString udi = fakeUdi("battery");
    BatteryModel model(udi);
    const QString key = control.section(QLatin1Char(' '), 0, 0);
    const QString text = control.section(QLatin1Char(' '), 1);
    // Both readings of the value are made up front and the branch takes the one it needs. For
    // "false" the number is 0 and goes unused; for "60" the flag is false and goes unused. The
    // whole numbers in the table are exact as doubles, so the casts lose nothing.
    const double number = text.toDouble();
    const bool flag = text == QLatin1String("true");
    // Stays false if no branch knows the key, so a misspelt row fails at the check below instead
    // of passing with no setter called.
    bool ok = false;
    if (key == QLatin1String("isPresent"))
        ok = FakeMachine::setBatteryPresent(udi, flag);
    else if (key == QLatin1String("capacity"))
        ok = FakeMachine::setBatteryCapacity(udi, int(number));
    else if (key == QLatin1String("isPowerSupply"))
        ok = FakeMachine::setBatteryPowerSupply(udi, flag);
    else if (key == QLatin1String("timeToEmpty"))
        ok = FakeMachine::setBatteryTimeToEmpty(udi, qlonglong(number));
    else if (key == QLatin1String("timeToFull"))
        ok = FakeMachine::setBatteryTimeToFull(udi, qlonglong(number));
    else if (key == QLatin1String("energy"))
        ok = FakeMachine::setBatteryEnergy(udi, number);
    else if (key == QLatin1String("energyFull"))
        ok = FakeMachine::setBatteryEnergyFull(udi, number);
    else if (key == QLatin1String("energyFullDesign"))
        ok = FakeMachine::setBatteryEnergyFullDesign(udi, number);
    else if (key == QLatin1String("energyRate"))
        ok = FakeMachine::setBatteryEnergyRate(udi, number);
    else if (key == QLatin1String("voltage"))
        ok = FakeMachine::setBatteryVoltage(udi, number);
    else if (key == QLatin1String("temperature"))
        ok = FakeMachine::setBatteryTemperature(udi, number);
    else if (key == QLatin1String("remainingTime"))
        ok = FakeMachine::setBatteryRemainingTime(udi, qlonglong(number));
    else if (key == QLatin1String("isRechargeable"))
        ok = FakeMachine::setBatteryRechargeable(udi, flag);
    else if (key == QLatin1String("currentLevel"))
        ok = FakeMachine::setChargeLevel(udi, int(number));
    else if (key == QLatin1String("chargeState"))
        ok = FakeMachine::setChargeState(udi, int(number));
    QVERIFY(ok);
    // Compared with no event loop in between, so the setter has to deliver its signals before it
    // returns. The lists must be equal, which also rules out a second typed signal caused by the
    // same change.
    QCOMPARE(model.lines, expected);
    if (key == QLatin1String("isRechargeable"))
        QVERIFY(!model.battery->isRechargeable());

    // Every control refuses a device without a battery.
    QVERIFY(!FakeMachine::setBatteryEnergy(fakeUdi("usb"), 1.0));
}

void tst_TestDouble::unplugTakesTheSubtree()
{
    const QString photo = QStringLiteral("/media/usb/photos/2024/beach.jpg");
    // The lookup takes the path of a file inside the volume, and the test repeats it after each
    // step to see whether the machine still knows the volume.
    QCOMPARE(Device::storageAccessFromPath(photo).udi(), fakeUdi("usb_photos"));
    QPointer<StorageAccess> access = Device(fakeUdi("usb_photos")).as<StorageAccess>();

    QSignalSpy removed(DeviceNotifier::instance(), &DeviceNotifier::deviceRemoved);
    QSignalSpy added(DeviceNotifier::instance(), &DeviceNotifier::deviceAdded);

    // By default only the device goes; its volumes stay mounted and found.
    QVERIFY(FakeMachine::unplug(fakeUdi("usb")));
    QCOMPARE(removedOrAdded(removed), QStringList({"usb"}));
    QVERIFY(Device::storageAccessFromPath(photo).isValid());
    QVERIFY(FakeMachine::plug(fakeUdi("usb")));
    // The spies collect everything since they were made, so they are emptied to let the next
    // comparisons show the second unplug and plug alone.
    removed.clear();
    added.clear();

    QVERIFY(FakeMachine::unplug(fakeUdi("usb"), FakeMachine::WithChildren));
    // Children are announced before their parent and the later sibling first, so an application
    // never hears of a removed parent while its children are still to come. Plugging back gives
    // exactly the reverse order.
    QCOMPARE(removedOrAdded(removed), QStringList({"usb_data", "usb_photos", "usb_table", "usb"}));
    // The interface object is gone as soon as unplug() returns, with no event loop in between.
    // Code that holds such a pointer across an unplug needs a QPointer, as here.
    QVERIFY(!access);
    QVERIFY(!Device(fakeUdi("usb_photos")).isValid());
    QVERIFY(!Device::storageAccessFromPath(photo).isValid());
    QVERIFY(Device(fakeUdi("computer")).isValid());

    QVERIFY(FakeMachine::plug(fakeUdi("usb")));
    QCOMPARE(removedOrAdded(added), QStringList({"usb", "usb_table", "usb_photos", "usb_data"}));
    QCOMPARE(Device::storageAccessFromPath(photo).udi(), fakeUdi("usb_photos"));
    // Checks the tree and not just the list: the photos volume hangs below usb_table, which hangs
    // below usb, so two steps up lead back to the drive.
    QCOMPARE(Device(fakeUdi("usb_photos")).parent().parent().udi(), fakeUdi("usb"));
}

void tst_TestDouble::devicesAddedAtRunTime()
{
    QSignalSpy added(DeviceNotifier::instance(), &DeviceNotifier::deviceAdded);
    QSignalSpy removed(DeviceNotifier::instance(), &DeviceNotifier::deviceRemoved);

    const QString mouse = fakeUdi("mouse_battery");
    // The properties are given as text, like in a machine file, and the parent is a full udi.
    // "mouse" is turned into the matching battery type, as the check below shows.
    QVERIFY(FakeMachine::addDevice(mouse,
                                   {{QStringLiteral("name"), QStringLiteral("Mouse")},
                                    {QStringLiteral("parent"), fakeUdi("computer")},
                                    {QStringLiteral("interfaces"), QStringLiteral("Battery")},
                                    {QStringLiteral("batteryType"), QStringLiteral("mouse")}}));
    QCOMPARE(removedOrAdded(added), QStringList({"mouse_battery"}));
    QCOMPARE(Device(mouse).as<Battery>()->type(), Battery::MouseBattery);
    // A device added at run time takes the same controls as one from the machine file.
    QVERIFY(FakeMachine::setBatteryPresent(mouse, false));

    // Two device elements side by side, with no common root: the fragment needs none. The parent
    // stands before its child, and the udis are returned and announced in that same order.
    const QStringList udis = FakeMachine::addDevices(QStringLiteral(
            "<device udi=\"/org/nembra/corvane/fakehw/card\">"
            "  <property key=\"name\">Card</property>"
            "  <property key=\"parent\">/org/nembra/corvane/fakehw/computer</property>"
            "</device>\n"
            "<device udi=\"/org/nembra/corvane/fakehw/card_vol\">"
            "  <property key=\"parent\">/org/nembra/corvane/fakehw/card</property>"
            "  <property key=\"interfaces\">StorageVolume,StorageAccess</property>"
            "  <property key=\"usage\">filesystem</property>"
            "  <property key=\"isMounted\">true</property>"
            "  <property key=\"mountPoint\">/media/card</property>"
            "</device>"));
    QCOMPARE(udis, QStringList({fakeUdi("card"), fakeUdi("card_vol")}));
    // The spy was not cleared, so the mouse from the first step is still at the front.
    QCOMPARE(removedOrAdded(added), QStringList({"mouse_battery", "card", "card_vol"}));
    QCOMPARE(Device::storageAccessFromPath(QStringLiteral("/media/card/a")).udi(),
             fakeUdi("card_vol"));

    // Removed for good: announced once, and never plugged again.
    QVERIFY(FakeMachine::removeDevice(mouse));
    QVERIFY(!FakeMachine::plug(mouse));
    QVERIFY(!Device(mouse).isValid());
    // Unplugged first and then removed for good. The device is known to the machine even while
    // unplugged, so the removal succeeds, but it has already been announced and card_vol appears
    // just once in the list below. Only a further removal is refused.
    QVERIFY(FakeMachine::unplug(fakeUdi("card_vol")));
    QVERIFY(FakeMachine::removeDevice(fakeUdi("card_vol")));
    QVERIFY(!FakeMachine::plug(fakeUdi("card_vol")));
    QVERIFY(!FakeMachine::removeDevice(fakeUdi("card_vol")));
    QCOMPARE(removedOrAdded(removed), QStringList({"mouse_battery", "card_vol"}));

    QString error;
    QVERIFY(!FakeMachine::addDevice(fakeUdi("computer"), {{"name", "Again"}}, &error));
    QCOMPARE(error, fakeUdi("computer")
                     + " is a device of the machine already (plugged or unplugged); give the new "
                       "device another udi");
    // The error string still holds the text of the refusal before, which does not contain these
    // words, so the check passes only if the message was replaced.
    QVERIFY(!FakeMachine::addDevice(fakeUdi("empty"), {}, &error));
    QVERIFY(error.contains("has no property"));
}

// The message column is a part of the error text, not the whole of it, so a row can leave out the
// wording that comes from the XML parser.
void tst_TestDouble::fragmentsRefused_data()
{
    QTest::addColumn<QString>("fragment");
    QTest::addColumn<QString>("message");

    // The column counts within the fragment as the caller wrote it. The start tag of the device
    // takes 43 characters, that of the property 18, the "1" one and the wrong end tag 9, which
    // makes 71. Text put around the fragment for parsing must not shift this number.
    QTest::newRow("not well-formed")
            << "<device udi=\"/org/nembra/corvane/fakehw/x\"><property key=\"a\">1</device>"
            << "not well-formed XML (line 1, column 71";
    QTest::newRow("no device") << "<thing/>" << "has no <device> element";
    // Gets the same message as a fragment with no device element at all, so an element without
    // properties does not count as a device.
    QTest::newRow("device without property")
            << "<device udi=\"/org/nembra/corvane/fakehw/x\"/>" << "has no <device> element";
    QTest::newRow("no udi") << "<device><property key=\"a\">1</property></device>"
                            << "has no udi attribute";
    // The first device is valid and the second is known already. The fragment is refused as a
    // whole, so the valid one must not be added either.
    QTest::newRow("known udi, after a good device")
            << "<device udi=\"/org/nembra/corvane/fakehw/new\"><property key=\"a\">1</property>"
               "</device><device udi=\"/org/nembra/corvane/fakehw/usb\"><property key=\"a\">1"
               "</property></device>"
            << "/org/nembra/corvane/fakehw/usb is a device of the machine already";
    // The entity would stand for "v" in ordinary XML. A document type declaration is refused here,
    // and the message is the same as for broken XML.
    QTest::newRow("document type declaration")
            << "<!DOCTYPE x [<!ENTITY e \"v\">]><device udi=\"/org/nembra/corvane/fakehw/x\">"
               "<property key=\"a\">&e;</property></device>"
            << "not well-formed XML";
    // Inside a surrounding machine element the tags would pair up, but the result would have two
    // root elements, which XML does not allow. The fragment cannot end its surroundings and begin
    // new ones.
    QTest::newRow("closing the wrapper")
            << "</machine><machine><device udi=\"/org/nembra/corvane/fakehw/x\"><property "
               "key=\"a\">1</property></device>"
            << "not well-formed XML";
}

void tst_TestDouble::fragmentsRefused()
{
    QFETCH(QString, fragment);
    QFETCH(QString, message);

    QSignalSpy added(DeviceNotifier::instance(), &DeviceNotifier::deviceAdded);
    QString error;
    QVERIFY(FakeMachine::addDevices(fragment, &error).isEmpty());
    QVERIFY2(error.contains(message), qPrintable(error));
    // A refusal must happen before anything is announced. This matters most in the row with one
    // good device, where adding them one by one would already have told the application about
    // "new".
    QCOMPARE(added.count(), 0);
    QVERIFY(!Device(fakeUdi("new")).isValid());
}

// The moc output is included below because the classes with Q_OBJECT are defined in this source
// file and not in a header.
CORVANE_TEST(tst_TestDouble)
#include "tst_testdouble.moc"
