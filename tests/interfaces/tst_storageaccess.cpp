// SPDX-License-Identifier: MIT
// The storage access facade with the fake storage access behind it: getters and defaults,
// mounting and unmounting through "isMounted", and the signals a fake device never sends.
#include "backends/fake/fakedevice.h"
#include "backends/fake/fakestorageaccess.h"
#include "device_p.h"
#include "devicemanager_p.h"

#include "../common/backendobjects.h"
#include "../common/testmachine.h"
#include "../common/testregistry.h"

#include <Corvane/Device>
#include <Corvane/GenericInterface>
#include <Corvane/StorageAccess>

#include <QtCore/QMetaProperty>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>
#include <vector>

using namespace Corvane;
using Corvane::Backends::Fake::FakeDevice;
using Corvane::Backends::Fake::FakeStorageAccess;

namespace {

// Watches every request and outcome signal of a facade; a fake device must send none.
class QuietSignals
{
public:
    // Recording starts at construction, so build the watcher before the first call whose silence
    // matters; anything emitted earlier goes unseen.
    explicit QuietSignals(StorageAccess *access)
    {
        // QSignalSpy is a QObject and can be neither copied nor moved, so the vector holds
        // pointers and can grow without touching the spies.
        spies.emplace_back(new QSignalSpy(access, &StorageAccess::setupDone));
        spies.emplace_back(new QSignalSpy(access, &StorageAccess::teardownDone));
        spies.emplace_back(new QSignalSpy(access, &StorageAccess::setupRequested));
        spies.emplace_back(new QSignalSpy(access, &StorageAccess::teardownRequested));
        spies.emplace_back(new QSignalSpy(access, &StorageAccess::repairRequested));
        spies.emplace_back(new QSignalSpy(access, &StorageAccess::repairDone));
    }

    // A spy that failed to connect would stay empty forever and look like silence, so an invalid
    // spy counts as a failure too.
    bool allSilent() const
    {
        for (const auto &spy : spies) {
            if (!spy->isValid() || !spy->isEmpty())
                return false;
        }
        return true;
    }

private:
    std::vector<std::unique_ptr<QSignalSpy>> spies;
};

} // namespace

// Qt Test calls init() before each data row, not just once per test function. The rows depend on
// that: they delete backends, break or lock devices and rewrite properties, and the next row
// expects the state described in the machine file.
class tst_StorageAccess : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();

    void getters_data();
    void getters();
    void backendGoneRefusesEverything();
    void setupAndTeardown_data();
    void setupAndTeardown();
    void brokenRefusesLockedDoesNot_data();
    void brokenRefusesLockedDoesNot();
    void anyWriteOfMountStateIsAnnounced_data();
    void anyWriteOfMountStateIsAnnounced();
    void filePathFollowsMountPoint();
    void noRequestOrOutcomeSignals();
};

void tst_StorageAccess::init()
{
    // The expectation must be registered before anything can print the message. Qt Test also fails
    // the test if an expected message never arrives.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("Parsing fake")));
    useMachine(QStringLiteral("mount-states.xml"));
    // A failed check in init() makes Qt Test skip the test body, so a machine that did not load is
    // reported here and not as a row of odd getter values.
    QVERIFY(Device(fakeUdi("computer")).isValid());
}

void tst_StorageAccess::getters_data()
{
    QTest::addColumn<QString>("udi");
    QTest::addColumn<bool>("removeBackend");
    // Keys are property names of StorageAccess. Each row has to list the full set, because
    // getters() compares the keys with the meta-object.
    QTest::addColumn<QVariantMap>("expected");

    QTest::newRow("mounted") << fakeUdi("volume_mounted") << false
                             << QVariantMap{{"accessible", true},
                                            {"filePath", QStringLiteral("/")},
                                            {"ignored", false},
                                            {"encrypted", false}};
    // The path is reported even while the volume is not accessible: filePath tells where it would
    // be mounted, not that it is.
    QTest::newRow("not mounted") << fakeUdi("volume_unmounted") << false
                                 << QVariantMap{{"accessible", false},
                                                {"filePath", QStringLiteral("/home")},
                                                {"ignored", false},
                                                {"encrypted", false}};
    // With the keys absent, the flags read false and the path is empty.
    QTest::newRow("no keys") << fakeUdi("volume_unknown") << false
                             << QVariantMap{{"accessible", false},
                                            {"filePath", QString()},
                                            {"ignored", false},
                                            {"encrypted", false}};
    QTest::newRow("ignored and encrypted")
            << fakeUdi("volume_vault") << false
            << QVariantMap{{"accessible", false},
                           {"filePath", QStringLiteral("/media/vault")},
                           {"ignored", true},
                           {"encrypted", true}};
    // Without a backend the facade falls back to its own defaults. Note that ignored becomes true
    // here, although the same volume reports false in the first row.
    QTest::newRow("backend gone") << fakeUdi("volume_mounted") << true
                                  << QVariantMap{{"accessible", false},
                                                 {"filePath", QString()},
                                                 {"ignored", true},
                                                 {"encrypted", false}};
}

void tst_StorageAccess::getters()
{
    QFETCH(QString, udi);
    QFETCH(bool, removeBackend);
    QFETCH(QVariantMap, expected);

    Device device(udi);
    // The facade is fetched while the backend still exists; the row that removes the backend then
    // tests an interface object that has outlived it.
    StorageAccess *access = device.as<StorageAccess>();
    QVERIFY(access);
    if (removeBackend) {
        // The backend object is a child of the fake device, so deleting it leaves the device
        // itself in place and only invalidates the facade.
        delete fakeDeviceOf(udi)->findChild<FakeStorageAccess *>();
        QVERIFY(!access->isValid());
    }

    QStringList names;
    const QMetaObject &metaObject = StorageAccess::staticMetaObject;
    // Starting at propertyOffset() skips inherited properties such as objectName.
    for (int i = metaObject.propertyOffset(); i < metaObject.propertyCount(); ++i) {
        QVERIFY(!metaObject.property(i).hasNotifySignal());
        names.append(QString::fromLatin1(metaObject.property(i).name()));
    }
    // QVariantMap returns its keys in ascending order, so the names are sorted to match. A
    // property added to StorageAccess without an entry in the rows fails the comparison below.
    names.sort();
    QCOMPARE(names, expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const QVariant value = access->property(it.key().toLatin1().constData());
        // The message carries the property name and actual value, which a plain comparison inside
        // a loop would not show.
        QVERIFY2(value == it.value(),
                 qPrintable(it.key() + QLatin1String(": ") + value.toString()));
    }
    // These two are plain methods, not properties, so the map cannot cover them. They are false in
    // each row, with or without a backend.
    QVERIFY(!access->canCheck());
    QVERIFY(!access->canRepair());
}

void tst_StorageAccess::backendGoneRefusesEverything()
{
    const QString udi = fakeUdi("volume_unmounted");
    Device device(udi);
    StorageAccess *access = device.as<StorageAccess>();
    QVERIFY(access);
    // Both watchers are attached before the backend is deleted, so a signal caused by the deletion
    // itself would be caught as well.
    QSignalSpy accessibility(access, &StorageAccess::accessibilityChanged);
    const QuietSignals quiet(access);
    delete fakeDeviceOf(udi)->findChild<FakeStorageAccess *>();

    QVERIFY(!access->setup());
    QVERIFY(!access->teardown());
    QVERIFY(!access->check());
    QVERIFY(!access->repair());
    QVERIFY(accessibility.isEmpty());
    QVERIFY(quiet.allSilent());
    // Read through another interface of the same device, this shows that the refused setup() did
    // not write the mount state behind the facade's back.
    QVERIFY(!device.as<GenericInterface>()->property(QStringLiteral("isMounted")).toBool());
}

// A missing key must behave like an explicit false, so both rows run through the same cycle.
void tst_StorageAccess::setupAndTeardown_data()
{
    QTest::addColumn<QString>("udi");
    QTest::newRow("isMounted false") << fakeUdi("volume_unmounted");
    QTest::newRow("isMounted absent") << fakeUdi("volume_unknown");
}

void tst_StorageAccess::setupAndTeardown()
{
    QFETCH(QString, udi);
    Device device(udi);
    StorageAccess *access = device.as<StorageAccess>();
    GenericInterface *generic = device.as<GenericInterface>();
    QVERIFY(access && generic);
    QSignalSpy accessibility(access, &StorageAccess::accessibilityChanged);
    const QString isMounted = QStringLiteral("isMounted");

    // Tearing down a volume that is not mounted is refused and announces nothing.
    QVERIFY(!access->teardown());
    QVERIFY(accessibility.isEmpty());

    // The signal arrives before setup() returns: the spy holds it right after the call.
    QVERIFY(access->setup());
    QCOMPARE(accessibility.count(), 1);
    // The arguments are the new state followed by the device's udi.
    QCOMPARE(accessibility.at(0), QVariantList({true, udi}));
    // In the row where the key was absent, setup() has created it.
    QCOMPARE(generic->property(isMounted), QVariant(true));
    QVERIFY(access->isAccessible());
    QCOMPARE(device.emblems(), QStringList{QStringLiteral("emblem-mounted")});

    // A second setup() is refused and the count stays at 1, so a refusal is not announced as a
    // change.
    QVERIFY(!access->setup());
    QCOMPARE(accessibility.count(), 1);

    QVERIFY(access->teardown());
    QCOMPARE(accessibility.count(), 2);
    QCOMPARE(accessibility.at(1), QVariantList({false, udi}));
    // Teardown writes false instead of removing the key, even where the key did not exist at the
    // start.
    QCOMPARE(generic->property(isMounted), QVariant(false));
    QVERIFY(!access->isAccessible());
    QCOMPARE(device.emblems(), QStringList{QStringLiteral("emblem-unmounted")});

    QVERIFY(!access->teardown());
    QCOMPARE(accessibility.count(), 2);
}

void tst_StorageAccess::brokenRefusesLockedDoesNot_data()
{
    QTest::addColumn<QString>("udi");
    QTest::addColumn<bool>("broken");
    QTest::addColumn<bool>("mount");
    QTest::addColumn<bool>("accepted");

    // Setup rows start from an unmounted volume and teardown rows from a mounted one, so the
    // current mount state cannot be the reason for a refusal.
    QTest::newRow("broken, setup") << fakeUdi("volume_unmounted") << true << true << false;
    QTest::newRow("broken, teardown") << fakeUdi("volume_mounted") << true << false << false;
    QTest::newRow("locked, setup") << fakeUdi("volume_unmounted") << false << true << true;
    QTest::newRow("locked, teardown") << fakeUdi("volume_mounted") << false << false << true;
}

void tst_StorageAccess::brokenRefusesLockedDoesNot()
{
    QFETCH(QString, udi);
    QFETCH(bool, broken);
    QFETCH(bool, mount);
    QFETCH(bool, accepted);

    Device device(udi);
    StorageAccess *access = device.as<StorageAccess>();
    QVERIFY(access);
    FakeDevice *fake = fakeDeviceOf(udi);
    if (broken)
        fake->setBroken(true);
    else
        QVERIFY(fake->lock(QStringLiteral("busy")));
    QSignalSpy accessibility(access, &StorageAccess::accessibilityChanged);

    QCOMPARE(mount ? access->setup() : access->teardown(), accepted);
    // A refused request leaves the starting state, which is the opposite of the requested one. For
    // "broken, teardown", mount is false and accepted is false, so the volume is still expected to
    // be mounted.
    const bool mounted = accepted ? mount : !mount;
    QCOMPARE(access->isAccessible(), mounted);
    QCOMPARE(accessibility.count(), accepted ? 1 : 0);
    if (accepted)
        QCOMPARE(accessibility.at(0), QVariantList({mount, udi}));
}

void tst_StorageAccess::anyWriteOfMountStateIsAnnounced_data()
{
    // An invalid value removes the key.
    QTest::addColumn<QString>("udi");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariantList>("announced");

    const QString mounted = fakeUdi("volume_mounted");
    // The signal follows the write, not a change of value: writing true over true is announced
    // once more.
    QTest::newRow("same value again") << mounted << "isMounted" << QVariant(true)
                                      << QVariantList{true};
    // The announced value is a bool even when text is written; "false" converts to false although
    // the string is not empty.
    QTest::newRow("text converted") << mounted << "isMounted" << QVariant(QStringLiteral("false"))
                                    << QVariantList{false};
    // Removing the key is announced as false, in line with an absent key reading as not
    // accessible.
    QTest::newRow("removed") << mounted << "isMounted" << QVariant() << QVariantList{false};
    QTest::newRow("added") << fakeUdi("volume_vault") << "isMounted" << QVariant(true)
                           << QVariantList{true};
    QTest::newRow("mount point") << mounted << "mountPoint" << QVariant(QStringLiteral("/mnt"))
                                 << QVariantList{};
    // Property keys are case-sensitive, so this write creates an unrelated key and stays silent.
    QTest::newRow("key in other case") << mounted << "ismounted" << QVariant(false)
                                       << QVariantList{};
}

void tst_StorageAccess::anyWriteOfMountStateIsAnnounced()
{
    QFETCH(QString, udi);
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(QVariantList, announced);

    Device device(udi);
    StorageAccess *access = device.as<StorageAccess>();
    QVERIFY(access);
    QSignalSpy accessibility(access, &StorageAccess::accessibilityChanged);
    FakeDevice *fake = fakeDeviceOf(udi);
    // These writes go straight to the fake device, bypassing setup() and teardown(), yet the
    // facade has to report them.
    QVERIFY(value.isValid() ? fake->setProperty(key, value) : fake->removeProperty(key));

    // Comparing the counts first keeps at(i) within range in the loop; for rows with an empty list
    // this is the whole check.
    QCOMPARE(accessibility.count(), announced.count());
    for (int i = 0; i < announced.count(); ++i)
        QCOMPARE(accessibility.at(i), QVariantList({announced.at(i), udi}));
}

void tst_StorageAccess::filePathFollowsMountPoint()
{
    const QString udi = fakeUdi("volume_unmounted");
    Device device(udi);
    StorageAccess *access = device.as<StorageAccess>();
    QVERIFY(access);
    FakeDevice *fake = fakeDeviceOf(udi);

    // The new mount point shows at once although the volume is unmounted, and the mount cycle
    // below leaves it alone.
    QVERIFY(fake->setProperty(QStringLiteral("mountPoint"), QStringLiteral("/mnt/home")));
    QCOMPARE(access->filePath(), QStringLiteral("/mnt/home"));
    QVERIFY(access->setup());
    QCOMPARE(access->filePath(), QStringLiteral("/mnt/home"));
    QVERIFY(access->teardown());
    QCOMPARE(access->filePath(), QStringLiteral("/mnt/home"));
    QVERIFY(fake->removeProperty(QStringLiteral("mountPoint")));
    QCOMPARE(access->filePath(), QString());
}

void tst_StorageAccess::noRequestOrOutcomeSignals()
{
    const QString udi = fakeUdi("volume_mounted");
    Device device(udi);
    StorageAccess *access = device.as<StorageAccess>();
    QVERIFY(access);
    const QuietSignals quiet(access);
    FakeDevice *fake = fakeDeviceOf(udi);

    // The sequence mixes accepted requests, refused ones and a direct write, and silence is
    // checked once at the end because the spies accumulate.
    QVERIFY(access->teardown());
    QVERIFY(!access->teardown());
    QVERIFY(access->setup());
    QVERIFY(!access->check());
    QVERIFY(!access->repair());
    // Removing the key leaves the volume unmounted, so the refusal of setup() below can only come
    // from the broken flag.
    QVERIFY(fake->removeProperty(QStringLiteral("isMounted")));
    fake->setBroken(true);
    QVERIFY(!access->setup());
    QVERIFY(quiet.allSilent());

    // The fake offers no repair at all: its object has no repair signals to relay.
    const QMetaObject &fakeMeta = FakeStorageAccess::staticMetaObject;
    // indexOfSignal() expects a normalized signature, without spaces or argument names, and
    // returns -1 when there is no match.
    QCOMPARE(fakeMeta.indexOfSignal("repairRequested(QString)"), -1);
    QCOMPARE(fakeMeta.indexOfSignal("repairDone(Corvane::ErrorType,QVariant,QString)"), -1);
}

// The class with Q_OBJECT is defined in a source file, so its generated moc code is included after
// it.
CORVANE_TEST(tst_StorageAccess)
#include "tst_storageaccess.moc"
