// SPDX-License-Identifier: MIT
// The list model over a query, driven by the control API under QAbstractItemModelTester, which
// checks every signal the model emits against the model's answers.
#include "../common/latebackend.h"
#include "../common/testmachine.h"
#include "backendregistry_p.h"
#include "../common/testregistry.h"

#include <Corvane/Device>
#include <Corvane/DeviceNotifier>
#include <Corvane/FakeMachine>
#include <Corvane/Battery>
#include <Corvane/StorageAccess>
#include <Corvane/DeviceModel>
#include <Corvane/DeviceTreeModel>

#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using namespace Corvane;

namespace {

// Drives DeviceModel against a machine described in a file: a test builds a model, changes the
// machine through FakeMachine or a facade, and compares the rows, role values and signals that
// follow. init() loads the same description before each test function and each of its data rows,
// so a change made by one case does not reach the next. Expected lists are written as short names
// that fakeUdis() expands, and udisOf() reads the rows back, so a comparison covers row order as
// well as membership. The fake machine acts at once, so signals are counted straight after a
// change; readyFollowsTheMachine() is the exception and waits on the event loop.
QStringList udisOf(const QAbstractItemModel &model)
{
    QStringList udis;
    for (int row = 0; row < model.rowCount(); ++row)
        udis.append(model.index(row, 0).data(DeviceModel::UdiRole).toString());
    return udis;
}

// Keeps the order of the names, so a caller has to write them in row order: the same devices in
// another order do not compare equal.
QStringList fakeUdis(std::initializer_list<const char *> names)
{
    QStringList udis;
    for (const char *name : names)
        udis.append(fakeUdi(name));
    return udis;
}

using Roles = QList<int>;

} // namespace

// A slot whose name ends in _data fills the table for the slot named before the suffix, which then
// runs once per row with init() before each run.
class tst_DeviceModel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanupTestCase();

    void rows_data();
    void rows();
    void roleValues();
    void plugAndUnplug();
    void exactRolesInDataChanged_data();
    void exactRolesInDataChanged();
    void rowsStartAndStopMatching();
    void newQueryResets();
    void readyFollowsTheMachine_data();
    void readyFollowsTheMachine();
};

void tst_DeviceModel::init()
{
    // Registered ahead of the calls below because the expectation has to be in place before the
    // message is printed. An expected message that never comes fails the test, so each run of
    // init() has to lead to a fresh parse.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("Parsing fake"));
    useMachine(QStringLiteral("item-models.xml"));
    DeviceNotifier::instance();
}

// Runs once after the last test function, not between data rows; init() is what renews the machine
// there.
void tst_DeviceModel::cleanupTestCase()
{
    useMachine(QString());
}

// The udis column holds the rows in the order the model must list them when it is first filled.
// Rows that arrive later follow another rule, see plugAndUnplug().
void tst_DeviceModel::rows_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("parentUdi");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QStringList>("udis");

    QTest::newRow("empty query lists every device")
            << QString() << QString() << true
            << fakeUdis({"battery", "computer", "data", "disk", "home", "stick"});
    // Three of the six devices offer StorageAccess; the battery, the computer and the disk itself
    // drop out.
    QTest::newRow("interface query") << QStringLiteral("IS StorageAccess") << QString() << true
                                     << fakeUdis({"data", "home", "stick"});
    // Of the three volumes only home starts out mounted. Cases further down depend on that state
    // of home and data.
    QTest::newRow("property query")
            << QStringLiteral("StorageAccess.accessible == true") << QString() << true
            << fakeUdis({"home"});
    // Query and parent must both hold: the stick matches the query too, but it is a child of the
    // computer, so three matches become two.
    QTest::newRow("parent restricts to direct children")
            << QStringLiteral("IS StorageAccess") << fakeUdi("disk") << true
            << fakeUdis({"data", "home"});
    // Only direct children count: data and home sit below the disk, one level further down, and
    // are left out.
    QTest::newRow("empty query with parent") << QString() << fakeUdi("computer") << true
                                             << fakeUdis({"battery", "disk", "stick"});
    // The trailing AND has no right-hand side. A query that fails to parse gives no rows, unlike
    // an empty query, which gives all six.
    QTest::newRow("text that does not parse lists nothing")
            << QStringLiteral("IS StorageAccess AND") << QString() << false << QStringList();
}

void tst_DeviceModel::rows()
{
    QFETCH(QString, query);
    QFETCH(QString, parentUdi);
    QFETCH(bool, valid);
    QFETCH(QStringList, udis);

    // Only the row with the broken query may expect the warning, since an expected message that
    // does not come is a failure. It is registered before the constructor, which already parses
    // the text.
    if (!valid)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("predicate parser"));
    DeviceModel model(query, parentUdi);
    // In QtTest mode an inconsistency the tester finds is recorded as a failure of the running
    // test.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.isQueryValid(), valid);
    QCOMPARE(udisOf(model), udis);
    QCOMPARE(model.count(), udis.size());
    // indexOf() and udiAt() must be inverses of each other for every row.
    for (int row = 0; row < udis.size(); ++row) {
        QCOMPARE(model.indexOf(udis.at(row)), row);
        QCOMPARE(model.udiAt(row), udis.at(row));
    }
    // The two misses: an unknown UDI gives -1, and the row just past the end gives an empty
    // string. With six rows, 0 to 5 exist and 6 is asked for; for the broken query it is row 0 of
    // an empty model.
    QCOMPARE(model.indexOf(fakeUdi("nothing")), -1);
    QCOMPARE(model.udiAt(udis.size()), QString());
}

void tst_DeviceModel::roleValues()
{
    // The disk can be safely removed, and so can the volumes on it, through it.
    QVERIFY(FakeMachine::setProperty(fakeUdi("disk"), QStringLiteral("canPowerOff"),
                                     QStringLiteral("true")));
    // Built after the property was set, so the roles are read from a fresh model and no change
    // signal plays a part.
    DeviceModel model;
    // Plain indexes hold only as long as no row moves. Nothing below adds or removes a device, so
    // these three can be kept.
    const QModelIndex home = model.index(model.indexOf(fakeUdi("home")));
    const QModelIndex battery = model.index(model.indexOf(fakeUdi("battery")));
    const QModelIndex disk = model.index(model.indexOf(fakeUdi("disk")));

    QCOMPARE(home.data(Qt::DisplayRole).toString(), QStringLiteral("Home"));
    QCOMPARE(home.data(DeviceModel::ParentUdiRole).toString(), fakeUdi("disk"));
    QCOMPARE(home.data(DeviceModel::IconRole).toString(), QStringLiteral("blockdevice"));
    QCOMPARE(home.data(DeviceModel::EmblemsRole).toStringList(),
             QStringList(QStringLiteral("emblem-mounted")));
    QCOMPARE(home.data(DeviceModel::InterfaceTypesRole).toStringList(),
             QStringList({QStringLiteral("GenericInterface"), QStringLiteral("Block"),
                          QStringLiteral("StorageAccess"), QStringLiteral("StorageVolume")}));
    QCOMPARE(home.data(DeviceModel::FilePathRole).toString(), QStringLiteral("/home"));
    QCOMPARE(home.data(DeviceModel::AccessibleRole).toBool(), true);
    // The ull suffix is needed because QCOMPARE wants both sides to be of the same type as
    // toULongLong() returns.
    QCOMPARE(home.data(DeviceModel::SizeRole).toULongLong(), 600ull);
    QCOMPARE(home.data(DeviceModel::LabelRole).toString(), QStringLiteral("home"));
    QCOMPARE(home.data(DeviceModel::FileSystemTypeRole).toString(), QStringLiteral("ext4"));
    QCOMPARE(home.data(DeviceModel::CanEjectRole).toBool(), false);
    QCOMPARE(home.data(DeviceModel::DeviceRole).value<Device>(), Device(fakeUdi("home")));

    QCOMPARE(disk.data(DeviceModel::VendorRole).toString(), QStringLiteral("Acme"));
    QCOMPARE(disk.data(DeviceModel::SizeRole).toULongLong(), 1000ull);
    QCOMPARE(disk.data(DeviceModel::RemovableRole).toBool(), false);
    QCOMPARE(disk.data(DeviceModel::CanSafelyRemoveRole).toBool(), true);
    QCOMPARE(home.data(DeviceModel::CanSafelyRemoveRole).toBool(), true);
    QCOMPARE(battery.data(DeviceModel::CanSafelyRemoveRole).toBool(), false);
    // Compares the whole variant instead of toBool(), which would also turn an undefined value
    // into false: the stick must answer with a real false.
    QCOMPARE(model.index(model.indexOf(fakeUdi("stick"))).data(DeviceModel::CanSafelyRemoveRole),
             QVariant(false));

    QCOMPARE(battery.data(DeviceModel::ChargePercentRole).toInt(), 50);
    QCOMPARE(battery.data(DeviceModel::ChargeStateRole).toInt(), int(Battery::Discharging));
    // A role of an interface the device does not offer is undefined, not a default value.
    QVERIFY(!battery.data(DeviceModel::FilePathRole).isValid());
    // The same rule the other way round: a volume has no charge.
    QVERIFY(!home.data(DeviceModel::ChargePercentRole).isValid());
    QVERIFY(!home.data(Qt::ToolTipRole).isValid());

    const QHash<int, QByteArray> names = model.roleNames();
    QCOMPARE(names.value(DeviceModel::UdiRole), QByteArray("udi"));
    QCOMPARE(names.value(DeviceModel::ChargePercentRole), QByteArray("chargePercent"));
    QCOMPARE(names.value(Qt::DisplayRole), QByteArray("display"));
    QCOMPARE(names.value(DeviceModel::CanSafelyRemoveRole), QByteArray("canSafelyRemove"));
}

void tst_DeviceModel::plugAndUnplug()
{
    // Matches the battery and the three volumes. The disk and the computer stay outside, which the
    // second half of the test uses.
    DeviceModel model(QStringLiteral("[IS StorageAccess OR IS Battery]"));
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy count(&model, &DeviceModel::countChanged);
    const QStringList before = udisOf(model);
    const QString battery = fakeUdi("battery");
    // Taken before the unplugging, because afterwards the model no longer knows the UDI and
    // answers -1.
    const int batteryRow = model.indexOf(battery);
    QVERIFY(batteryRow >= 0);

    QVERIFY(FakeMachine::unplug(battery));
    QCOMPARE(removed.count(), 1);
    // Arguments 1 and 2 of rowsRemoved are the first and last row; both equal to batteryRow means
    // that exactly one row went.
    QCOMPARE(removed.at(0).at(1).toInt(), batteryRow);
    QCOMPARE(removed.at(0).at(2).toInt(), batteryRow);
    QCOMPARE(model.indexOf(battery), -1);
    QCOMPARE(inserted.count(), 0);
    // The rows after the removed one moved up, and the model finds them there.
    for (int row = 0; row < model.count(); ++row)
        QCOMPARE(model.indexOf(model.udiAt(row)), row);
    // The change comes after the rows have shifted, so reading it back through indexOf() shows
    // that the lookup and the data still belong to the same device.
    QVERIFY(FakeMachine::setProperty(fakeUdi("stick"), QStringLiteral("label"), QStringLiteral("s")));
    QCOMPARE(model.index(model.indexOf(fakeUdi("stick"))).data(DeviceModel::LabelRole).toString(),
             QStringLiteral("s"));

    // A device that does not match comes and goes without a signal.
    QVERIFY(FakeMachine::unplug(fakeUdi("disk")));
    QVERIFY(FakeMachine::plug(fakeUdi("disk")));
    QCOMPARE(removed.count(), 1);
    QCOMPARE(inserted.count(), 0);

    QVERIFY(FakeMachine::plug(battery));
    QCOMPARE(inserted.count(), 1);
    // A device that arrives later goes to the end, whatever row it had before: with four rows at
    // the start the battery comes back as row 3.
    QCOMPARE(inserted.at(0).at(1).toInt(), before.size() - 1);
    QCOMPARE(model.udiAt(before.size() - 1), battery);
    // One change for the battery leaving and one for its return; the disk in between adds none.
    QCOMPARE(count.count(), 2);

    // The plugged device's new facades are followed like the first ones.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QVERIFY(FakeMachine::setChargeLevel(battery, 60));
    // The spy was created after the battery was plugged in again, so this one signal belongs to
    // the charge level alone.
    QCOMPARE(changed.count(), 1);
    // The level is an amount and not the percentage: 60 reads back as 75, as 60 out of 80 does.
    QCOMPARE(model.index(model.indexOf(battery)).data(DeviceModel::ChargePercentRole).toInt(), 75);
}

void tst_DeviceModel::exactRolesInDataChanged_data()
{
    QTest::addColumn<QString>("udi");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    // An empty list here means that no dataChanged may come at all. It does not mean a signal with
    // an empty role list, which Qt views take as a change of all roles.
    QTest::addColumn<Roles>("roles");

    // One key feeds two roles. The mount point is a key of its own, so FilePathRole is not
    // expected; data has to start out unmounted for this to be a change.
    QTest::newRow("mounting changes accessible and emblems")
            << fakeUdi("data") << QStringLiteral("isMounted") << QVariant(true)
            << Roles{DeviceModel::EmblemsRole, DeviceModel::AccessibleRole};
    QTest::newRow("a new name changes display, product and description")
            << fakeUdi("disk") << QStringLiteral("name") << QVariant(QStringLiteral("Big Disk"))
            << Roles{Qt::DisplayRole, DeviceModel::ProductRole, DeviceModel::DescriptionRole};
    // Only the label role follows this key: the display text of home does not come from its label.
    QTest::newRow("label") << fakeUdi("home") << QStringLiteral("label")
                           << QVariant(QStringLiteral("house")) << Roles{DeviceModel::LabelRole};
    QTest::newRow("mount point") << fakeUdi("home") << QStringLiteral("mountPoint")
                                 << QVariant(QStringLiteral("/srv"))
                                 << Roles{DeviceModel::FilePathRole};
    // The charge state is stored apart from the level, so only the percentage is reported.
    QTest::newRow("charge level") << fakeUdi("battery") << QStringLiteral("currentLevel")
                                  << QVariant(20) << Roles{DeviceModel::ChargePercentRole};
    QTest::newRow("a key no role shows changes nothing")
            << fakeUdi("home") << QStringLiteral("uuid") << QVariant(QStringLiteral("1234"))
            << Roles{};
    // home is mounted from the start, so this write leaves the value as it was.
    QTest::newRow("the same value again changes nothing")
            << fakeUdi("home") << QStringLiteral("isMounted") << QVariant(true) << Roles{};
}

void tst_DeviceModel::exactRolesInDataChanged()
{
    QFETCH(QString, udi);
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(Roles, roles);

    // No query, so a change can never make a row come or go. Under a query on accessible, mounting
    // data would insert a row instead of changing one.
    DeviceModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QVERIFY(FakeMachine::setProperty(udi, key, value));
    // Returns here because the checks below read the first recorded signal, which does not exist
    // in these cases.
    if (roles.isEmpty()) {
        QCOMPARE(changed.count(), 0);
        return;
    }
    QCOMPARE(changed.count(), 1);
    const QModelIndex at = model.index(model.indexOf(udi));
    // Top left and bottom right are the same index: the signal covers the row of this device and
    // no neighbour.
    QCOMPARE(changed.at(0).at(0).toModelIndex(), at);
    QCOMPARE(changed.at(0).at(1).toModelIndex(), at);
    // The lists are compared in order, so the table above has to name the roles in the order the
    // model emits them.
    QCOMPARE(changed.at(0).at(2).value<QList<int>>(), roles);
}

void tst_DeviceModel::rowsStartAndStopMatching()
{
    // Two models over one machine, filtered in different ways: the first reacts to a property
    // named in its query, the second to the parent of a device.
    DeviceModel mounted(QStringLiteral("StorageAccess.accessible == true"));
    DeviceModel onDisk(QString(), fakeUdi("disk"));
    QAbstractItemModelTester mountedTester(&mounted,
                                           QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester onDiskTester(&onDisk,
                                          QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy inserted(&mounted, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&mounted, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&mounted, &QAbstractItemModel::dataChanged);

    // Mounts through the facade and not by setting a property; on the fake machine the result is
    // there when the call returns.
    QVERIFY(Device(fakeUdi("data")).as<StorageAccess>()->setup());
    // data now matches and is appended behind home, although a new model would list data first.
    QCOMPARE(udisOf(mounted), fakeUdis({"home", "data"}));
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted.at(0).at(1).toInt(), 1);

    QVERIFY(FakeMachine::setProperty(fakeUdi("home"), QStringLiteral("isMounted"), false));
    // home leaves row 0 and data moves up into its place.
    QCOMPARE(udisOf(mounted), fakeUdis({"data"}));
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.at(0).at(1).toInt(), 0);
    // A row that leaves is removed, not changed first.
    QCOMPARE(changed.count(), 0);

    // A new parent moves the stick into the children of the disk and out again.
    QVERIFY(FakeMachine::setProperty(fakeUdi("stick"), QStringLiteral("parent"), fakeUdi("disk")));
    QCOMPARE(udisOf(onDisk), fakeUdis({"data", "home", "stick"}));
    // With no parent property left the stick is nobody's child, so it leaves the list of the disk
    // just as it would for a different parent.
    QVERIFY(FakeMachine::removeProperty(fakeUdi("stick"), QStringLiteral("parent")));
    QCOMPARE(udisOf(onDisk), fakeUdis({"data", "home"}));
}

void tst_DeviceModel::newQueryResets()
{
    DeviceModel model(QStringLiteral("IS Battery"));
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy queryChanged(&model, &DeviceModel::queryChanged);
    QSignalSpy count(&model, &DeviceModel::countChanged);

    // Each effective change of query or parent is announced as one reset, not as single rows going
    // and coming.
    model.setQuery(QStringLiteral("IS StorageVolume"));
    QCOMPARE(udisOf(model), fakeUdis({"data", "home", "stick"}));
    // Keeps the query and narrows the three volumes to the two on the disk.
    model.setParentUdi(fakeUdi("disk"));
    QCOMPARE(udisOf(model), fakeUdis({"data", "home"}));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("predicate parser"));
    model.setQuery(QStringLiteral("IS"));
    QVERIFY(!model.isQueryValid());
    QCOMPARE(model.count(), 0);
    // The same text a second time is no change: it adds neither a reset nor a queryChanged to the
    // totals below.
    model.setQuery(QStringLiteral("IS"));
    // One reset each for the volume query, the parent and the broken query.
    QCOMPARE(reset.count(), 3);
    // One less than the resets, because the change of parent leaves the query alone.
    QCOMPARE(queryChanged.count(), 2);
    // The count goes 1, 3, 2, 0, which makes three changes.
    QCOMPARE(count.count(), 3);

    // An invalid query stays empty whatever happens.
    QVERIFY(FakeMachine::setProperty(fakeUdi("home"), QStringLiteral("label"), QStringLiteral("x")));
    QCOMPARE(model.count(), 0);
}

void tst_DeviceModel::readyFollowsTheMachine_data()
{
    QTest::addColumn<bool>("waiting");
    QTest::newRow("a backend waits for its service") << true;
    QTest::newRow("every backend ready at once") << false;
}

void tst_DeviceModel::readyFollowsTheMachine()
{
    QFETCH(bool, waiting);
    // The fake machine of init(), beside a backend whose service has not answered yet.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("Parsing fake"));
    QList<Ifaces::DeviceManager *> backends = createBackends();
    // A null pointer stands for the case without a waiting backend, and the checks on late below
    // rely on it.
    LateBackend *late = waiting ? new LateBackend : nullptr;
    if (late)
        backends.append(late);
    // Comes before the notifier and the models are taken, so that they work with these backends
    // and not with the manager from init().
    DeviceManagerPrivate::setThreadManager(new DeviceManagerPrivate(backends));
    QSignalSpy notifierReady(DeviceNotifier::instance(), &DeviceNotifier::ready);
    DeviceModel list;
    DeviceTreeModel tree;
    QSignalSpy listReady(&list, &DeviceModel::readyChanged);
    QSignalSpy treeReady(&tree, &DeviceTreeModel::readyChanged);
    // Read by property name, the way QML sees it; the getter isReady() is checked at the end.
    QCOMPARE(list.property("ready").toBool(), !waiting);
    QCOMPARE(tree.property("ready").toBool(), !waiting);
    // The six fake devices are listed at once, even while the other backend is still waiting.
    QCOMPARE(list.count(), 6);

    if (late)
        late->finish();
    // A machine ready at once still sends ready() from the event loop; the models, ready
    // from the start, do not announce a change.
    QTRY_COMPARE(notifierReady.count(), 1);
    QVERIFY(list.isReady());
    QVERIFY(tree.isReady());
    // Waiting models go from not ready to ready exactly once; models that were ready when built
    // have nothing to announce.
    QCOMPARE(listReady.count(), waiting ? 1 : 0);
    QCOMPARE(treeReady.count(), waiting ? 1 : 0);
}

CORVANE_TEST(tst_DeviceModel)
#include "tst_devicemodel.moc"
