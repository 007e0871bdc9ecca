// SPDX-License-Identifier: MIT
// The static device queries: all devices, by type and by predicate.
#include "backends/fake/fakedevice.h"
#include "backends/fake/fakemanager.h"
#include "devicemanager_p.h"

#include "../common/testmachine.h"
#include "../common/testregistry.h"
#include "../predicate/messagecatcher.h"

#include <Corvane/Device>
#include <Corvane/FakeMachine>
#include <Corvane/Predicate>
#include <Corvane/StorageDrive>

#include <QtTest/QTest>

#include <atomic>
#include <thread>
#include <vector>

using namespace Corvane;
using Corvane::Backends::Fake::FakeManager;

namespace {

// The last UDI segment of each device, in order.
QStringList names(const QList<Device> &devices)
{
    // The UDI is cut at its last slash, so the result keeps the order and the number of the
    // devices. Comparisons against it therefore check the order too, and a device listed twice
    // shows up.
    QStringList result;
    for (const Device &device : devices)
        result.append(device.udi().section(QLatin1Char('/'), -1));
    return result;
}

// Every device of mixed-interfaces.xml in the order the backend lists them. Several tests compare
// with it, so a device added to that machine file has to be added here at its place.
const QStringList everyDevice{"a_camera", "b_volume_camera", "c_volume", "computer", "d_battery"};

// Whether some query since the thread's manager was made asked the fake backend for the
// children of a parent.
bool childrenAsked()
{
    // An empty backend list makes value(0) null, and the cast then gives null as well, so a
    // missing fake backend reads as not asked. The count covers everything since the manager was
    // made: a test has to check for false before its first query that does ask.
    const QList<QObject *> backends = DeviceManagerPrivate::self()->backends();
    auto *manager = qobject_cast<FakeManager *>(backends.value(0));
    return manager && manager->childListings() > 0;
}

using ChildMap = QMap<QString, QStringList>;

// The children of each of parents, as the queries restricted to a parent give them: every
// child, and those with a storage access.
ChildMap childrenByQuery(const QStringList &parents)
{
    // Each parent fills two keys, for example "disk" for all its children and "disk access" for
    // those with a storage access. childrenByScan() builds the same keys, so that the two maps can
    // be compared as a whole.
    ChildMap children;
    for (const QString &parent : parents) {
        const QString name = parent.section(QLatin1Char('/'), -1);
        children[name] = names(Device::listFromType(DeviceInterface::GenericInterface, parent));
        children[name + QLatin1String(" access")] =
                names(Device::listFromQuery(QStringLiteral("IS StorageAccess"), parent));
    }
    return children;
}

// The same, from every device's parent.
ChildMap childrenByScan(const QStringList &parents)
{
    // This way never passes a parent to a query. It lists all devices and reads each one's own
    // parent, which makes it an independent check on childrenByQuery().
    ChildMap children;
    const QList<Device> devices = Device::allDevices();
    for (const QString &parent : parents) {
        const QString name = parent.section(QLatin1Char('/'), -1);
        // operator[] inserts an empty list for a missing key. A parent without children thus still
        // gets both of its keys, as in childrenByQuery(); filling the map only on a match would
        // make the maps differ.
        QStringList &all = children[name];
        QStringList &access = children[name + QLatin1String(" access")];
        for (const Device &device : devices) {
            if (device.parentUdi() != parent)
                continue;
            all.append(device.udi().section(QLatin1Char('/'), -1));
            if (device.isDeviceInterface(DeviceInterface::StorageAccess))
                access.append(all.constLast());
        }
    }
    return children;
}

bool driveInUse(const char *name)
{
    // A device that gives no StorageDrive counts as not in use. A false result alone therefore
    // does not prove that the drive exists.
    const Device drive(fakeUdi(name));
    const StorageDrive *facade = drive.as<StorageDrive>();
    return facade && facade->isInUse();
}

} // namespace

class tst_Queries : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function and before each row of a data-driven one, so
    // that every case starts on the mixed-interfaces machine.
    void init();

    void allDevicesInBackendOrder();
    void listFromType_data();
    void listFromType();
    void listFromQuery_data();
    void listFromQuery();
    void invalidPredicateListsEveryDevice();
    void backendAskedOnlyForSharedTypes();
    void noMachineNoDevices();
    void threadsQueryIndependently();
    void childrenFollowMachineChanges();
    void laterDuplicateTakesChildPlace();
};

void tst_Queries::init()
{
    useMachine(QStringLiteral("mixed-interfaces.xml"));
    // The expected message has to be announced before the manager is made, because an announced
    // message that never arrives fails the test. Calling self() here has the parsing done before
    // the test body starts.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("Parsing fake")));
    DeviceManagerPrivate::self();
}

void tst_Queries::allDevicesInBackendOrder()
{
    QCOMPARE(names(Device::allDevices()), everyDevice);
}

void tst_Queries::listFromType_data()
{
    // The type travels as a plain int and is cast back in listFromType(). Qt Test calls this
    // function before init(), so the rows only build UDIs and names and query nothing.
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QStringList>("devices");

    const QString computer = fakeUdi("computer");
    QTest::newRow("by type") << int(DeviceInterface::Camera) << QString()
                             << QStringList{"a_camera", "b_volume_camera"};
    // Only direct children count: c_volume is a volume too, but it sits below b_volume_camera and
    // is therefore not listed for the computer.
    QTest::newRow("children of a parent") << int(DeviceInterface::StorageVolume) << computer
                                          << QStringList{"b_volume_camera"};
    QTest::newRow("type nobody offers") << int(DeviceInterface::NetworkShare) << QString()
                                        << QStringList();
    // The backend would answer every device for Unknown, but it does not serve that type.
    QTest::newRow("type the backend does not serve") << int(DeviceInterface::Unknown) << QString()
                                                     << QStringList();
    QTest::newRow("unserved type below a parent") << int(DeviceInterface::Unknown) << computer
                                                  << QStringList();
}

void tst_Queries::listFromType()
{
    QFETCH(int, type);
    QFETCH(QString, parent);
    QFETCH(QStringList, devices);
    QCOMPARE(names(Device::listFromType(DeviceInterface::Type(type), parent)), devices);
}

void tst_Queries::listFromQuery_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QStringList>("devices");

    const QString computer = fakeUdi("computer");
    QTest::newRow("interface check") << "IS Camera" << QString()
                                     << QStringList{"a_camera", "b_volume_camera"};
    // StorageVolume (7) comes before Camera (9); the device offering both is listed once, with
    // the volumes.
    QTest::newRow("ordered by type value") << "[IS Camera OR IS StorageVolume]" << QString()
                                           << QStringList{"b_volume_camera", "c_volume",
                                                          "a_camera"};
    // c_volume offers only the volume and a_camera only the camera, so AND leaves the one device
    // that has both.
    QTest::newRow("device with both types") << "[IS StorageVolume AND IS Camera]" << QString()
                                            << QStringList{"b_volume_camera"};
    // The same query as above without c_volume, whose parent is b_volume_camera. The order by type
    // value stays: the volume comes before the camera.
    QTest::newRow("below a parent") << "[IS Camera OR IS StorageVolume]" << computer
                                    << QStringList{"b_volume_camera", "a_camera"};
    QTest::newRow("below a nested parent") << "IS Block" << fakeUdi("b_volume_camera")
                                           << QStringList{"c_volume"};
    // d_battery matches both operands, yet it is listed once and at its place in backend order
    // rather than first.
    QTest::newRow("generic interface of every device")
        << "[IS Battery OR GenericInterface.objectName == '']" << QString() << everyDevice;
    // The unknown name matches nothing but does not spoil the whole OR, so the battery is still
    // found. Standing alone, as in the row "unknown interface name", it gives an empty list.
    QTest::newRow("invalid operand") << "[IS Toaster OR IS Battery]" << QString()
                                     << QStringList{"d_battery"};
    QTest::newRow("nothing matches") << "[IS Battery AND IS Camera]" << QString()
                                     << QStringList();
    QTest::newRow("unknown interface name") << "IS Toaster" << QString() << QStringList();
    QTest::newRow("text that does not parse") << "[IS Camera" << QString() << QStringList();
}

void tst_Queries::listFromQuery()
{
    QFETCH(QString, text);
    QFETCH(QString, parent);
    QFETCH(QStringList, devices);

    // Collects the warnings of the row that does not parse, which is parsed twice here: by the
    // query and by fromString().
    MessageCatcher catcher;
    QCOMPARE(names(Device::listFromQuery(text, parent)), devices);
    const Predicate predicate = Predicate::fromString(text);
    // The overload taking a Predicate has to agree with the one taking text. Invalid predicates
    // are left out because they list every device, where the text gives an empty list.
    if (predicate.isValid())
        QCOMPARE(names(Device::listFromQuery(predicate, parent)), devices);
}

void tst_Queries::invalidPredicateListsEveryDevice()
{
    const QString computer = fakeUdi("computer");
    // An invalid predicate ignores the parent as well: the list holds every device, not just the
    // children of the computer.
    QCOMPARE(names(Device::listFromQuery(Predicate(), computer)), everyDevice);
    QCOMPARE(names(Device::listFromQuery(Predicate(QStringLiteral("Toaster")), QString())),
             everyDevice);
    // Although a parent was given above, the backend was not asked for anyone's children.
    QVERIFY(!childrenAsked());
}

void tst_Queries::backendAskedOnlyForSharedTypes()
{
    // The registry holds only the backends it creates itself, so the test cannot add a counting
    // one; the fake backend's reading of the "parent" key shows when it was asked instead.
    const QString computer = fakeUdi("computer");
    MessageCatcher catcher;
    // Text that does not parse ends with one warning and an empty list, before any backend is
    // involved.
    QVERIFY(Device::listFromQuery(QStringLiteral("[IS Camera"), computer).isEmpty());
    QCOMPARE(catcher.warnings().size(), 1);
    // Unknown is a type the backend does not serve, so neither form of predicate leaves a type to
    // ask it for.
    QVERIFY(Device::listFromQuery(QStringLiteral("IS Unknown"), computer).isEmpty());
    QVERIFY(Device::listFromQuery(QStringLiteral("Unknown.x == 1"), computer).isEmpty());
    // This has to come before the battery query, since the count behind childrenAsked() includes
    // all earlier queries of this manager.
    QVERIFY(!childrenAsked());

    // Battery is a type the backend serves, so one shared type among the operands is enough for it
    // to be asked. This also shows that the count moves, without which the check above would prove
    // little.
    QCOMPARE(names(Device::listFromQuery(QStringLiteral("[IS Unknown OR IS Battery]"), computer)),
             QStringList{"d_battery"});
    QVERIFY(childrenAsked());
}

void tst_Queries::noMachineNoDevices()
{
    useMachine(QString());
    QVERIFY(Device::allDevices().isEmpty());
    QVERIFY(Device::listFromType(DeviceInterface::Camera).isEmpty());
    QVERIFY(Device::listFromQuery(QStringLiteral("IS Camera")).isEmpty());
    // Even the invalid predicate, which lists every device elsewhere, finds none without a
    // machine.
    QVERIFY(Device::listFromQuery(Predicate()).isEmpty());
}

void tst_Queries::threadsQueryIndependently()
{
    const QStringList texts{
        "[IS Camera OR IS StorageVolume]",
        "[[IS Battery OR IS Camera] AND GenericInterface.objectName == '']",
        "IS Block",
        "[IS Camera",
    };
    QList<QStringList> expected;
    QStringList printed;
    {
        // The warnings of this first pass stay with a catcher of their own, so that the exact
        // counts at the end cover the threads alone.
        MessageCatcher catcher;
        for (const QString &text : texts) {
            expected.append(names(Device::listFromQuery(text)));
            printed.append(Predicate::fromString(text).toString());
        }
    }

    const QStringList cameras{"a_camera", "b_volume_camera"};

    // Every thread reads the machine named by the environment, set once by init().
    constexpr int threadCount = 4;
    constexpr int rounds = 25;
    // The threads only count their mismatches, and the test thread judges them after the joins. A
    // QCOMPARE that failed inside the lambda would return from the lambda, not from the test.
    std::atomic<int> mismatches{0};
    MessageCatcher catcher;
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        // t is copied because the loop changes it while the thread runs. Everything else is shared
        // by reference and outlives the threads, as they are joined in this function.
        threads.emplace_back([&, t] {
            // Text of its own, so that a warning quoting another thread's text shows up.
            const QString own = QStringLiteral("IS Camera") + QString(t + 1, QLatin1Char('#'));
            for (int round = 0; round < rounds; ++round) {
                for (qsizetype i = 0; i < texts.size(); ++i) {
                    if (names(Device::listFromQuery(texts.at(i))) != expected.at(i)
                        || Predicate::fromString(texts.at(i)).toString() != printed.at(i))
                        ++mismatches;
                }
                // The stray '#' characters are warned about and skipped, so the query still finds
                // the cameras.
                if (names(Device::listFromQuery(own)) != cameras)
                    ++mismatches;
            }
        });
    }
    // Joining comes before the results are read, so that no thread is still counting or warning. A
    // std::thread destroyed without a join would also end the program.
    for (std::thread &thread : threads)
        thread.join();

    QCOMPARE(mismatches.load(), 0);
    const QStringList warnings = catcher.warnings();
    // Two parses of the broken text per round, one in the query and one in fromString.
    QCOMPARE(warnings.count(QStringLiteral("ERROR from corvane predicate parser: syntax error")),
             threadCount * rounds * 2);
    for (int t = 0; t < threadCount; ++t) {
        const QString own = QStringLiteral("IS Camera") + QString(t + 1, QLatin1Char('#'));
        const QString warning = QStringLiteral("ERROR from corvane predicate parser: unrecognized "
                                               "token '#' in predicate '%1'\n")
                                    .arg(own);
        // Each '#' gives one warning per parse, and the text is parsed once per round. The thread
        // with t = 2 has three of them and so 25 * 3 = 75 warnings, each quoting its own text.
        QCOMPARE(warnings.count(warning), rounds * (t + 1));
    }
    // 4 * 25 * 2 = 200 syntax errors and 25 * 10 = 250 token warnings make 450. The total leaves
    // no room for a warning of mixed or damaged text.
    QCOMPARE(warnings.size(), threadCount * rounds * 2 + rounds * (1 + 2 + 3 + 4));
}

void tst_Queries::childrenFollowMachineChanges()
{
    useMachine(QStringLiteral("drives-and-volumes.xml"));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("Parsing fake")));
    // Taken once, before any change, so that devices unplugged later are still queried as parents.
    QStringList parents;
    for (const Device &device : Device::allDevices())
        parents.append(device.udi());
    // Pins the size of the machine file, so that the comparisons below cannot pass on an empty or
    // shortened list.
    QCOMPARE(parents.size(), 19);
    QCOMPARE(childrenByQuery(parents), childrenByScan(parents));
    QVERIFY(driveInUse("disk"));
    QVERIFY(driveInUse("card_reader"));

    // A child unplugged, then its parent: the parent's other children still name it.
    QVERIFY(FakeMachine::unplug(fakeUdi("stick_part1")));
    QCOMPARE(childrenByQuery(parents), childrenByScan(parents));
    QVERIFY(FakeMachine::unplug(fakeUdi("stick")));
    QCOMPARE(childrenByQuery(parents), childrenByScan(parents));
    // The stick itself is gone, yet its UDI still finds the two children that remain plugged.
    QCOMPARE(names(Device::listFromType(DeviceInterface::GenericInterface, fakeUdi("stick"))),
             (QStringList{"stick_part2", "stick_table"}));

    // Moved below the unplugged device, then both plugged back.
    QVERIFY(FakeMachine::setProperty(fakeUdi("card"), QStringLiteral("parent"), fakeUdi("stick")));
    QCOMPARE(childrenByQuery(parents), childrenByScan(parents));
    QVERIFY(FakeMachine::plug(fakeUdi("stick")));
    QVERIFY(FakeMachine::plug(fakeUdi("stick_part1")));
    QCOMPARE(childrenByQuery(parents), childrenByScan(parents));
    // stick_part1 returns to its place before stick_part2 instead of going to the end, and the
    // moved card is among the children.
    QCOMPARE(names(Device::listFromType(DeviceInterface::GenericInterface, fakeUdi("stick"))),
             (QStringList{"card", "stick_part1", "stick_part2", "stick_table"}));
    QVERIFY(!driveInUse("card_reader"));
    QVERIFY(driveInUse("stick"));

    // The mounted root volume moved to another drive takes its use along.
    QVERIFY(FakeMachine::setProperty(fakeUdi("disk_root"), QStringLiteral("parent"),
                                     QVariant(fakeUdi("empty_bay"))));
    QCOMPARE(childrenByQuery(parents), childrenByScan(parents));
    // disk_swap is still below the disk at this point and does not keep it in use.
    QVERIFY(!driveInUse("disk"));
    QVERIFY(driveInUse("empty_bay"));

    // A removed parent makes a root device; setting it again puts it back.
    QVERIFY(FakeMachine::removeProperty(fakeUdi("disk_swap"), QStringLiteral("parent")));
    // Without a parent the device belongs in no list of either map; a stale entry below the disk
    // would show up only in the queries.
    QCOMPARE(childrenByQuery(parents), childrenByScan(parents));
    QVERIFY(FakeMachine::setProperty(fakeUdi("disk_swap"), QStringLiteral("parent"),
                                     fakeUdi("disk")));
    QCOMPARE(childrenByQuery(parents), childrenByScan(parents));

    // A device unplugged after moving is plugged back under its new parent.
    QVERIFY(FakeMachine::unplug(fakeUdi("disk_root")));
    QVERIFY(FakeMachine::plug(fakeUdi("disk_root")));
    QCOMPARE(childrenByQuery(parents), childrenByScan(parents));
    QVERIFY(driveInUse("empty_bay"));
}

void tst_Queries::laterDuplicateTakesChildPlace()
{
    useMachine(QStringLiteral("duplicate-moves-child.xml"));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("Parsing fake")));
    // Both drives are queried, the one that loses the child and the one that gains it.
    const QStringList parents{fakeUdi("first_drive"), fakeUdi("second_drive")};
    QCOMPARE(childrenByQuery(parents), childrenByScan(parents));
    // The comparison above would also hold if both ways kept the child below the first drive, so
    // these checks settle which drive has it.
    QVERIFY(Device::listFromType(DeviceInterface::StorageVolume, fakeUdi("first_drive")).isEmpty());
    QVERIFY(!driveInUse("first_drive"));
    QVERIFY(driveInUse("second_drive"));
}

CORVANE_TEST(tst_Queries)

#include "tst_queries.moc"
