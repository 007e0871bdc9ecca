// SPDX-License-Identifier: MIT
// The fake backend on its own: devices built from property maps, their generic interface,
// and the manager that reads a machine file.
#include "backends/fake/fakedevice.h"
#include "backends/fake/fakefilename.h"
#include "backends/fake/fakegenericinterface.h"
#include "backends/fake/fakemanager.h"
#include "backends/fake/fakesnapshotwriter.h"
#include "backendregistry_p.h"

#include "../common/testmachine.h"
#include "../common/testregistry.h"
#include "../common/typetable.h"

#include <Corvane/Battery>
#include <Corvane/Camera>
#include <Corvane/FakeMachine>
#include <Corvane/GenericInterface>
#include <Corvane/OpticalDisc>
#include <Corvane/OpticalDrive>
#include <Corvane/PortableMediaPlayer>
#include <Corvane/Processor>
#include <Corvane/StorageAccess>
#include <Corvane/StorageDrive>
#include <Corvane/StorageVolume>
#include <corvane/contracts/battery.h>

#include <QtCore/QBuffer>
#include <QtCore/QTemporaryDir>

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using namespace Corvane;
using namespace Corvane::Backends::Fake;

using PropertyMap = QMap<QString, QVariant>;
using ChangeMap = QMap<QString, int>;

namespace {

// Lets a test spell out its device inline. Entries are inserted one at a time, so if a key is
// given twice the later value stays.
PropertyMap props(std::initializer_list<std::pair<QString, QVariant>> entries)
{
    PropertyMap map;
    for (const auto &entry : entries)
        map.insert(entry.first, entry.second);
    return map;
}

// Takes the first argument of the emission at index. Callers check the spy's count first, because
// index must be in range. If the argument were of another type, value() would give an empty map
// and the comparison would fail.
ChangeMap changeOf(const QSignalSpy &spy, int index)
{
    return spy.at(index).at(0).value<ChangeMap>();
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the table for the
// slot of the same name. The first group builds FakeDevice objects directly from maps, the second
// reads fixture files through FakeManager, and the last mostly goes through the public Device and
// FakeMachine calls. Tests that point the process at another machine, by useMachine or
// CORVANE_FAKEHW, undo that in their last steps, since the environment is shared by all slots.
class tst_Fake : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void interfaceList_data();
    void interfaceList();
    void identity();
    void icon_data();
    void icon();
    void emblems_data();
    void emblems();
    void readsInsertAbsentKeys();
    void changeMaps();
    void brokenDeviceRefusesChanges();
    void lockKeepsFirstReason();
    void sharedStateEmitsOncePerObject();
    void deletingDeviceDeletesInterfaces();
    void castAnswers();
    void facadeSignalsHaveBackendSignals_data();
    void facadeSignalsHaveBackendSignals();
    void genericInterfaceForwards();

    void missingFile();
    void malformedFile();
    void fileRules();
    void udisOfType();
    void unplugThenPlugRestoresState();
    void plugAndUnplugOnlyChangeState();
    void makeDeviceSharesState();
    void registryFollowsEnvironment();

    void fileForms();
    void unpluggedAtStart();
    void machineFileNamedByBytes();
    void snapshotGivesEveryValueBack();
};

// The interfaces column is a QVariant so that a row can tell an absent key (invalid) from a
// string.
void tst_Fake::interfaceList_data()
{
    QTest::addColumn<QVariant>("interfaces");
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<QStringList>("notOffered");

    QTest::newRow("comma alone") << QVariant(QStringLiteral("Block,StorageVolume"))
                                 << QStringList{"Block", "StorageVolume", "GenericInterface"}
                                 << QStringList{"StorageDrive"};
    // The split is at the bare comma, so the second item is " StorageVolume" with its leading
    // blank, and that matches no type name. Block before it is unaffected.
    QTest::newRow("blank after comma spoils the next name")
            << QVariant(QStringLiteral("Block, StorageVolume"))
            << QStringList{"Block", "GenericInterface"} << QStringList{"StorageVolume"};
    // Trimming applies to the string as a whole, which is why blanks are harmless here but not
    // after a comma.
    QTest::newRow("ends are trimmed") << QVariant(QStringLiteral("  Battery  "))
                                      << QStringList{"Battery"} << QStringList{};
    QTest::newRow("case-sensitive") << QVariant(QStringLiteral("battery"))
                                    << QStringList{"GenericInterface"} << QStringList{"Battery"};
    // GenericInterface does not depend on the list: it is offered even when the key is missing.
    QTest::newRow("absent") << QVariant() << QStringList{"GenericInterface"}
                            << QStringList{"Block"};
    // The middle item is an empty string. That it adds no type is checked in interfaceList(),
    // which asks every row's device for Unknown and expects nullptr.
    QTest::newRow("empty item offers no nameless type")
            << QVariant(QStringLiteral("Block,,Battery")) << QStringList{"Block", "Battery"}
            << QStringList{};
}

void tst_Fake::interfaceList()
{
    QFETCH(QVariant, interfaces);
    QFETCH(QStringList, offered);
    QFETCH(QStringList, notOffered);

    PropertyMap map;
    // An invalid variant leaves the key out of the map altogether, which is not the same as
    // storing an empty list.
    if (interfaces.isValid())
        map.insert(QStringLiteral("interfaces"), interfaces);
    FakeDevice device(fakeUdi("d"), map);
    for (const QString &name : offered)
        QVERIFY2(device.hasInterface(DeviceInterface::stringToType(name)), qPrintable(name));
    // Both answers have to agree: a type that hasInterface denies must also give no object from
    // makeInterface.
    for (const QString &name : notOffered) {
        const auto type = DeviceInterface::stringToType(name);
        QVERIFY2(!device.hasInterface(type), qPrintable(name));
        QCOMPARE(device.makeInterface(type), nullptr);
    }
    // Parsing the list reads "interfaces" through the inserting index.
    QVERIFY(device.propertyExists(QStringLiteral("interfaces")));
    // This tells most in the "absent" row, where the map starts empty and the key can only be
    // there because the device read it.
    QCOMPARE(device.allProperties().contains(QStringLiteral("interfaces")), true);
    QCOMPARE(device.makeInterface(DeviceInterface::Unknown), nullptr);
    // The helpers give plain integers, cast to Type, so the device is also asked about values for
    // which no name is looked up. It must deny them whatever the list says.
    for (int gap : typeValuesBetweenRows())
        QVERIFY(!device.hasInterface(DeviceInterface::Type(gap)));
    QVERIFY(!device.hasInterface(DeviceInterface::Type(typeValuePastTable())));
}

void tst_Fake::identity()
{
    // No description key is given, so product, description and display name all come out as the
    // one name value.
    FakeDevice device(fakeUdi("d"), props({{"name", QStringLiteral("Disk")},
                                           {"vendor", QStringLiteral("Acme")},
                                           {"parent", fakeUdi("computer")}}));
    QCOMPARE(device.udi(), fakeUdi("d"));
    QCOMPARE(device.product(), QStringLiteral("Disk"));
    QCOMPARE(device.description(), QStringLiteral("Disk"));
    QCOMPARE(device.displayName(), QStringLiteral("Disk"));
    QCOMPARE(device.vendor(), QStringLiteral("Acme"));
    QCOMPARE(device.parentUdi(), fakeUdi("computer"));
}

// The rows fix the order in which the icon rules are tried: own icon, root, optical drive, media
// player, camera, processor, storage drive, block, then the fallback. Rows with two interfaces
// show which of two matching rules wins.
void tst_Fake::icon_data()
{
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("interfaces");
    QTest::addColumn<QVariant>("own"); // the device's icon key; invalid for none
    QTest::addColumn<QString>("icon");

    const QString parent = fakeUdi("computer");
    const QVariant none;
    // A root is a device without a parent key. It gets "system" although OpticalDrive alone would
    // lead to another icon.
    QTest::newRow("root whatever its interfaces") << QString() << "OpticalDrive" << none
                                                  << "system";
    // StorageDrive is written first in the list and still loses, so the precedence lies in the
    // rules and not in the order of the names.
    QTest::newRow("optical before storage") << parent << "StorageDrive,OpticalDrive" << none
                                            << "cdrom-unmount";
    QTest::newRow("media player") << parent << "PortableMediaPlayer,Camera" << none
                                  << "ipod-unmount";
    QTest::newRow("camera") << parent << "Camera" << none << "camera-unmount";
    QTest::newRow("processor") << parent << "Processor" << none << "cpu";
    // Both StorageDrive and Block match here, and the more specific drive icon has to win over
    // "blockdevice".
    QTest::newRow("storage drive") << parent << "StorageDrive,Block" << none << "hdd-unmount";
    QTest::newRow("block") << parent << "Block" << none << "blockdevice";
    QTest::newRow("anything else") << parent << "Battery" << none << "hwinfo";
    // A device's own icon wins over every rule; an empty one leaves them to decide.
    QTest::newRow("own icon of a root") << QString() << "Block"
                                        << QVariant(QStringLiteral("computer-laptop"))
                                        << "computer-laptop";
    QTest::newRow("own icon of a drive") << parent << "StorageDrive,Block"
                                         << QVariant(QStringLiteral("drive-harddisk"))
                                         << "drive-harddisk";
    // QVariant(QString()) is a valid variant holding an empty string, so unlike none it does put
    // an icon key into the map.
    QTest::newRow("empty own icon") << parent << "StorageDrive" << QVariant(QString())
                                    << "hdd-unmount";
}

void tst_Fake::icon()
{
    QFETCH(QString, parent);
    QFETCH(QString, interfaces);
    QFETCH(QVariant, own);
    QFETCH(QString, icon);

    PropertyMap map = props({{"interfaces", interfaces}});
    // For a root the parent key is left out rather than set to an empty string.
    if (!parent.isEmpty())
        map.insert(QStringLiteral("parent"), parent);
    if (own.isValid())
        map.insert(QStringLiteral("icon"), own);
    QCOMPARE(FakeDevice(fakeUdi("d"), map).icon(), icon);
}

// The mount state is given as the text "true" or "false", so these rows also cover the conversion
// from string to bool.
void tst_Fake::emblems_data()
{
    QTest::addColumn<QString>("interfaces");
    QTest::addColumn<QVariant>("isMounted");
    QTest::addColumn<QStringList>("emblems");

    // The mount state alone is not enough: without StorageAccess in the list it is ignored and no
    // emblem results.
    QTest::newRow("no storage access") << "Block" << QVariant(QStringLiteral("true"))
                                       << QStringList();
    QTest::newRow("mounted") << "StorageAccess" << QVariant(QStringLiteral("true"))
                             << QStringList{"emblem-mounted"};
    QTest::newRow("not mounted") << "StorageAccess" << QVariant(QStringLiteral("false"))
                                 << QStringList{"emblem-unmounted"};
    // An absent key counts as false, giving the same emblem as an explicit "false".
    QTest::newRow("mount state absent") << "StorageAccess" << QVariant()
                                        << QStringList{"emblem-unmounted"};
}

void tst_Fake::emblems()
{
    QFETCH(QString, interfaces);
    QFETCH(QVariant, isMounted);
    QFETCH(QStringList, emblems);

    PropertyMap map = props({{"interfaces", interfaces}});
    if (isMounted.isValid())
        map.insert(QStringLiteral("isMounted"), isMounted);
    QCOMPARE(FakeDevice(fakeUdi("d"), map).emblems(), emblems);
}

// A read through property() changes the map: the missing key is added with an invalid value. The
// order of the calls matters, since propertyExists() answers false only until the first property()
// call for that key.
void tst_Fake::readsInsertAbsentKeys()
{
    FakeDevice device(fakeUdi("d"), props({{"name", QStringLiteral("Disk")}}));
    const QString key = QStringLiteral("size");
    QVERIFY(!device.propertyExists(key));
    QVERIFY(!device.property(key).isValid());
    QVERIFY(device.propertyExists(key));
    QVERIFY(device.allProperties().contains(key));

    QSignalSpy changed(&device, &FakeDevice::propertyChanged);
    QVERIFY(device.setProperty(key, 42));
    QCOMPARE(changed.count(), 1);
    // The map is reported as modified, not added, because the earlier read had already put the key
    // in. Without that read the same call reports PropertyAdded, as changeMaps() shows. The extra
    // parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(changeOf(changed, 0), (ChangeMap{{key, GenericInterface::PropertyModified}}));
    // Values set later keep their type.
    QCOMPARE(device.property(key).typeId(), QMetaType::Int);
}

// Four calls give three signals. The first set adds the key, the second reports a modification
// although the value is the same, and the first removal reports a removal. The second removal
// finds nothing, so it returns false and emits nothing.
void tst_Fake::changeMaps()
{
    FakeDevice device(fakeUdi("d"), props({{"name", QStringLiteral("Disk")}}));
    QSignalSpy changed(&device, &FakeDevice::propertyChanged);

    QVERIFY(device.setProperty(QStringLiteral("label"), QStringLiteral("data")));
    QVERIFY(device.setProperty(QStringLiteral("label"), QStringLiteral("data")));
    QVERIFY(device.removeProperty(QStringLiteral("label")));
    QVERIFY(!device.removeProperty(QStringLiteral("label")));

    QCOMPARE(changed.count(), 3);
    QCOMPARE(changeOf(changed, 0), (ChangeMap{{"label", GenericInterface::PropertyAdded}}));
    QCOMPARE(changeOf(changed, 1), (ChangeMap{{"label", GenericInterface::PropertyModified}}));
    QCOMPARE(changeOf(changed, 2), (ChangeMap{{"label", GenericInterface::PropertyRemoved}}));
}

// Being broken blocks whatever would change the device (set, remove, lock, unlock), each returning
// false with no signal. Reads go on working and conditions can still be raised.
void tst_Fake::brokenDeviceRefusesChanges()
{
    FakeDevice device(fakeUdi("d"), props({{"name", QStringLiteral("Disk")}}));
    QSignalSpy changed(&device, &FakeDevice::propertyChanged);
    QSignalSpy conditions(&device, &FakeDevice::conditionRaised);

    device.setBroken(true);
    QVERIFY(device.isBroken());
    QVERIFY(!device.setProperty(QStringLiteral("name"), QStringLiteral("Other")));
    QVERIFY(!device.removeProperty(QStringLiteral("name")));
    QVERIFY(!device.lock(QStringLiteral("busy")));
    QVERIFY(!device.unlock());
    // Refusal must leave the old value in place, not merely return false.
    QCOMPARE(device.property(QStringLiteral("name")).toString(), QStringLiteral("Disk"));
    QCOMPARE(changed.count(), 0);
    device.raiseCondition(QStringLiteral("overheat"), QStringLiteral("fan"));
    QCOMPARE(conditions.count(), 1);

    // The state is reversible: once cleared, the call refused above succeeds, and it gives the
    // first and only change signal of the test.
    device.setBroken(false);
    QVERIFY(device.setProperty(QStringLiteral("name"), QStringLiteral("Other")));
    QCOMPARE(changed.count(), 1);
}

// A second lock is refused and does not overwrite the reason. After unlock the reason is a null
// string, a stricter condition than empty, and unlocking what is not locked returns false.
void tst_Fake::lockKeepsFirstReason()
{
    FakeDevice device(fakeUdi("d"), props({{"name", QStringLiteral("Disk")}}));
    QVERIFY(device.lock(QStringLiteral("first")));
    QVERIFY(!device.lock(QStringLiteral("second")));
    QVERIFY(device.isLocked());
    QCOMPARE(device.lockReason(), QStringLiteral("first"));
    QVERIFY(device.unlock());
    QVERIFY(device.lockReason().isNull());
    QVERIFY(!device.unlock());
}

// A copied FakeDevice shares its state with the source. One change through either object is seen
// by both, and each object emits its own signal exactly once; a count of 2 would mean the change
// was relayed twice.
void tst_Fake::sharedStateEmitsOncePerObject()
{
    FakeDevice plugged(fakeUdi("d"), props({{"name", QStringLiteral("Disk")}}));
    FakeDevice copy(plugged);
    QSignalSpy pluggedChanged(&plugged, &FakeDevice::propertyChanged);
    QSignalSpy copyChanged(&copy, &FakeDevice::propertyChanged);
    QSignalSpy copyConditions(&copy, &FakeDevice::conditionRaised);

    QVERIFY(copy.setProperty(QStringLiteral("name"), QStringLiteral("Renamed")));
    QCOMPARE(pluggedChanged.count(), 1);
    QCOMPARE(copyChanged.count(), 1);
    QCOMPARE(plugged.product(), QStringLiteral("Renamed"));

    // The other direction: the lock and the condition start at the original and have to reach the
    // copy.
    QVERIFY(plugged.lock(QStringLiteral("busy")));
    QVERIFY(copy.isLocked());
    plugged.raiseCondition(QStringLiteral("c"), QStringLiteral("r"));
    QCOMPARE(copyConditions.count(), 1);
}

// Interfaces are children of the device that made them, so whoever keeps one must not use it after
// the device is gone. The QPointer turns null when its object is destroyed, which makes that
// visible without touching freed memory.
void tst_Fake::deletingDeviceDeletesInterfaces()
{
    auto *device = new FakeDevice(fakeUdi("d"), props({{"name", QStringLiteral("Disk")}}));
    QPointer<QObject> iface = device->makeInterface(DeviceInterface::GenericInterface);
    QVERIFY(iface);
    QCOMPARE(iface->parent(), device);
    delete device;
    QVERIFY(!iface);
}

// The object has several base classes, whose parts may lie at different addresses. Each cast by
// name or interface id must return the address of the matching part, because qt_metacast gives a
// void pointer that the caller reinterprets without adjusting it.
void tst_Fake::castAnswers()
{
    FakeDevice device(fakeUdi("d"), props({{"name", QStringLiteral("Disk")}}));
    QObject *iface = device.makeInterface(DeviceInterface::GenericInterface);
    QVERIFY(iface);
    // static_cast does not go through qt_metacast, so the expected pointers are independent of the
    // answers being checked.
    auto *generic = static_cast<FakeGenericInterface *>(iface);
    Ifaces::GenericInterface *contract = generic;
    Ifaces::DeviceInterface *root = generic;

    QCOMPARE(iface->qt_metacast("Corvane::Backends::Fake::FakeGenericInterface"), generic);
    QCOMPARE(iface->qt_metacast("Corvane::Ifaces::GenericInterface"), contract);
    QCOMPARE(iface->qt_metacast(qobject_interface_iid<Ifaces::GenericInterface *>()), contract);
    QCOMPARE(iface->qt_metacast("Corvane::Backends::Fake::FakeDeviceInterface"),
             static_cast<FakeDeviceInterface *>(generic));
    QCOMPARE(iface->qt_metacast("Corvane::Ifaces::DeviceInterface"), root);
    QCOMPARE(iface->qt_metacast(qobject_interface_iid<Ifaces::DeviceInterface *>()), root);
    // A contract that the class does not implement must give nullptr, even though it is a known
    // interface id.
    QCOMPARE(iface->qt_metacast(qobject_interface_iid<Ifaces::Battery *>()), nullptr);
}

// The rows come from servedTypes(), so a type added there is tested without a change here. The
// type travels as an int and is cast back in the test.
void tst_Fake::facadeSignalsHaveBackendSignals_data()
{
    QTest::addColumn<int>("type");
    for (DeviceInterface::Type type : FakeDevice::servedTypes())
        QTest::newRow(qPrintable(DeviceInterface::typeToString(type))) << int(type);
}

void tst_Fake::facadeSignalsHaveBackendSignals()
{
    // Each fake class declares every signal of its facade (but for the contract's optional
    // ones), so that the facade relays all of them.
    QFETCH(int, type);
    const auto asType = DeviceInterface::Type(type);
    // The type's own name is the whole interface list, so makeInterface has to find it by way of
    // the text form.
    FakeDevice device(fakeUdi("d"), props({{"interfaces", DeviceInterface::typeToString(asType)}}));
    // The pointer is declared after the device, so it deletes the object first; a destroyed child
    // leaves its parent's list, and the device does not delete it again.
    QScopedPointer<QObject> object(device.makeInterface(asType));
    QVERIFY(object);
    // The helper returns what is not relayed as text, which then serves as the failure message.
    const QByteArray unrelayed = unrelayedSignalsOf(object.data(), asType);
    QVERIFY2(unrelayed.isEmpty(), unrelayed.constData());
}

// The interface holds no properties of its own: a read through it inserts the absent key into the
// device, so both views stay equal and the key then exists.
void tst_Fake::genericInterfaceForwards()
{
    FakeDevice device(fakeUdi("d"), props({{"name", QStringLiteral("Disk")}}));
    auto *generic = static_cast<FakeGenericInterface *>(
            device.makeInterface(DeviceInterface::GenericInterface));
    QVERIFY(!generic->property(QStringLiteral("absent")).isValid());
    QCOMPARE(generic->allProperties(), device.allProperties());
    QVERIFY(generic->propertyExists(QStringLiteral("absent")));

    // The changes below are made on the device, while both spies listen to the interface, so what
    // they count has been passed on.
    QSignalSpy changed(generic, &FakeGenericInterface::propertyChanged);
    QSignalSpy conditions(generic, &FakeGenericInterface::conditionRaised);
    device.setProperty(QStringLiteral("name"), QStringLiteral("Other"));
    device.raiseCondition(QStringLiteral("c"), QStringLiteral("r"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changeOf(changed, 0), (ChangeMap{{"name", GenericInterface::PropertyModified}}));
    QCOMPARE(conditions.count(), 1);
    // Compares the whole argument list, so the condition must come before the reason.
    QCOMPARE(conditions.at(0), (QVariantList{QStringLiteral("c"), QStringLiteral("r")}));
}

void tst_Fake::missingFile()
{
    const QString path = testData(QStringLiteral("does-not-exist.xml"));
    // The expected message must be registered before the manager is built, as the constructor
    // reads the file. The text is matched exactly, including the function signature and the two
    // spaces before the quoted path, so renaming parseMachineFile or its namespaces breaks the
    // match.
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("void Corvane::Backends::Fake::FakeManager::"
                                                   "parseMachineFile() Error while opening  \"")
                                    + path + QLatin1Char('"')));
    // The pattern matches every warning, so any beyond the one announced above fails the test.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    // A file that cannot be opened leaves a working manager with no devices. Its udi root and
    // interface types do not depend on the file, and asking for a device gives nullptr.
    FakeManager manager(nullptr, path);
    QVERIFY(manager.allUdis().isEmpty());
    QCOMPARE(manager.udiRoot(), QStringLiteral("/org/nembra/corvane/fakehw"));
    QCOMPARE(manager.interfaceTypes(), InterfaceType::types());
    // Unknown and Last bound the enumeration and are not real interfaces, so they must not be
    // advertised.
    QVERIFY(!manager.interfaceTypes().contains(DeviceInterface::Unknown));
    QVERIFY(!manager.interfaceTypes().contains(DeviceInterface::Last));
    QCOMPARE(manager.makeDevice(fakeUdi("computer")), nullptr);
}

void tst_Fake::malformedFile()
{
    QTest::ignoreMessage(QtWarningMsg, "void Corvane::Backends::Fake::FakeManager::"
                                       "parseMachineFile() Error while creating the QDomDocument.");
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    FakeManager manager(nullptr, testData(QStringLiteral("malformed.xml")));
    QVERIFY(manager.allUdis().isEmpty());
    // A query on the empty machine gives an empty list, even for the interface that every device
    // offers.
    QVERIFY(manager.udisOfType(QString(), DeviceInterface::GenericInterface).isEmpty());
}

void tst_Fake::fileRules()
{
    const QString path = testData(QStringLiteral("file-rules.xml"));
    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("void Corvane::Backends::Fake::"
                                                               "FakeManager::parseMachineFile() "
                                                               "Parsing fake computer XML:  \"")
                                                + path + QLatin1Char('"')));
    FakeManager manager(nullptr, path);
    // The lists are compared in order, so the udis must come out sorted, and "dup" must appear
    // once.
    QCOMPARE(manager.allUdis(),
             (QStringList{fakeUdi("alpha"), fakeUdi("beta"), fakeUdi("dup"), fakeUdi("zeta")}));

    FakeDevice *dup = manager.lookupDevice(fakeUdi("dup"));
    QVERIFY(dup);
    QCOMPARE(dup->product(), QStringLiteral("Second"));
    // This has to ask propertyExists() and not read the vendor, since a read would itself insert
    // the key.
    QVERIFY(!dup->propertyExists(QStringLiteral("vendor")));
    // Text is kept as written: the blanks at both ends survive, unlike those around the interfaces
    // list.
    QCOMPARE(manager.lookupDevice(fakeUdi("alpha"))->product(),
             QStringLiteral("  Alpha with blanks  "));
    QCOMPARE(manager.lookupDevice(fakeUdi("nested")), nullptr);
}

// An empty parent means no limit on the parent, and Unknown means no limit on the type, so giving
// both returns every device.
void tst_Fake::udisOfType()
{
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("Parsing fake")));
    FakeManager manager(nullptr, testData(QStringLiteral("machine.xml")));
    const QString computer = fakeUdi("computer");
    const QString disk = fakeUdi("storage_serial_HD56890I");

    QCOMPARE(manager.udisOfType(QString(), DeviceInterface::Unknown), manager.allUdis());
    QCOMPARE(manager.udisOfType(computer, DeviceInterface::Unknown),
             (QStringList{fakeUdi("acpi_BAT0"), fakeUdi("acpi_CPU0"), fakeUdi("optical_drive"),
                          disk}));
    // Direct children only: the volumes are the disk's children, not the computer's.
    QVERIFY(manager.udisOfType(computer, DeviceInterface::StorageVolume).isEmpty());
    // With the disk as parent its volumes do appear, which shows that the empty result above comes
    // from the parent and not from the type.
    QCOMPARE(manager.udisOfType(disk, DeviceInterface::StorageAccess),
             (QStringList{fakeUdi("volume_uuid_c0ffee"), fakeUdi("volume_uuid_feedface")}));
    // Without a parent the whole machine is searched, and the optical drive counts as a storage
    // drive too.
    QCOMPARE(manager.udisOfType(QString(), DeviceInterface::StorageDrive),
             (QStringList{fakeUdi("optical_drive"), disk}));
}

// Properties belong to the machine and survive an unplug, but the lock and the broken flag are
// reset when the device comes back.
void tst_Fake::unplugThenPlugRestoresState()
{
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("Parsing fake")));
    FakeManager manager(nullptr, testData(QStringLiteral("machine.xml")));
    const QString udi = fakeUdi("acpi_BAT0");
    QSignalSpy added(&manager, &FakeManager::deviceAdded);
    QSignalSpy removed(&manager, &FakeManager::deviceRemoved);

    FakeDevice *device = manager.lookupDevice(udi);
    QVERIFY(device->setProperty(QStringLiteral("chargeLevel"), 20));
    QVERIFY(device->lock(QStringLiteral("busy")));
    // Must come last of the three: a broken device refuses both setProperty and lock.
    device->setBroken(true);

    manager.unplug(udi);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.at(0).at(0).toString(), udi);
    QVERIFY(!manager.allUdis().contains(udi));
    QCOMPARE(manager.lookupDevice(udi), nullptr);

    manager.plug(udi);
    QCOMPARE(added.count(), 1);
    QCOMPARE(added.at(0).at(0).toString(), udi);
    // The device is looked up again, since the lookup gave nullptr in between and the earlier
    // pointer must not be relied on.
    device = manager.lookupDevice(udi);
    QVERIFY(device);
    // The value is still the int 20 set before the unplug, not the one from the file.
    QCOMPARE(device->property(QStringLiteral("chargeLevel")), QVariant(20));
    QVERIFY(!device->isLocked());
    QVERIFY(!device->isBroken());
}

// Of five calls only the first unplug of the battery does anything. Plugging what is plugged,
// either call on an unknown udi, and the second unplug emit nothing, hence 0 added, 1 removed and
// a list shorter by one.
void tst_Fake::plugAndUnplugOnlyChangeState()
{
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("Parsing fake")));
    FakeManager manager(nullptr, testData(QStringLiteral("machine.xml")));
    QSignalSpy added(&manager, &FakeManager::deviceAdded);
    QSignalSpy removed(&manager, &FakeManager::deviceRemoved);
    const QStringList before = manager.allUdis();

    manager.plug(fakeUdi("acpi_BAT0"));
    manager.unplug(fakeUdi("never-there"));
    manager.plug(fakeUdi("never-there"));
    manager.unplug(fakeUdi("acpi_BAT0"));
    manager.unplug(fakeUdi("acpi_BAT0"));

    QCOMPARE(added.count(), 0);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(manager.allUdis().size(), before.size() - 1);
}

void tst_Fake::makeDeviceSharesState()
{
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("Parsing fake")));
    FakeManager manager(nullptr, testData(QStringLiteral("machine.xml")));
    const QString udi = fakeUdi("acpi_CPU0");
    // Each call makes a new object without a parent, so the caller owns it. The scoped pointers
    // are declared after the manager and so are destroyed before it.
    QScopedPointer<QObject> first(manager.makeDevice(udi));
    QScopedPointer<QObject> second(manager.makeDevice(udi));
    QVERIFY(first && second && first != second);
    QVERIFY(first->parent() == nullptr);

    auto *a = qobject_cast<FakeDevice *>(first.data());
    auto *b = qobject_cast<FakeDevice *>(second.data());
    // A change through one handed-out object shows in the other and in the device the manager
    // itself holds.
    QVERIFY(a->setProperty(QStringLiteral("vendor"), QStringLiteral("Other")));
    QCOMPARE(b->vendor(), QStringLiteral("Other"));
    QCOMPARE(manager.lookupDevice(udi)->vendor(), QStringLiteral("Other"));

    // Handed-out objects outlive an unplug and keep the old state.
    manager.unplug(udi);
    QCOMPARE(a->vendor(), QStringLiteral("Other"));
}

// CORVANE_FAKEHW has three cases: set but empty gives no backend at all, unset gives the system's
// own backends, and a path gives exactly one FakeManager for that file.
void tst_Fake::registryFollowsEnvironment()
{
    // The registry's backends, deleted when the scope ends.
    struct Registry
    {
        // createBackends() runs when a Registry is constructed, so the environment has to be set
        // before each one is declared.
        const QList<Ifaces::DeviceManager *> backends = createBackends();
        ~Registry() { qDeleteAll(backends); }
    };

    qputenv("CORVANE_FAKEHW", QByteArray());
    {
        Registry registry;
        QVERIFY(registry.backends.isEmpty());
    }
    // Unset names this machine's own backends, never a fake machine.
    qunsetenv("CORVANE_FAKEHW");
    {
        Registry registry;
        for (Ifaces::DeviceManager *backend : registry.backends)
            QVERIFY(!qobject_cast<FakeManager *>(backend));
    }
    const QString path = testData(QStringLiteral("machine.xml"));
    qputenv("CORVANE_FAKEHW", path.toLocal8Bit());
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("Parsing fake")));
    Registry registry;
    QCOMPARE(registry.backends.size(), 1);
    auto *manager = qobject_cast<FakeManager *>(registry.backends.constFirst());
    QVERIFY(manager);
    QCOMPARE(manager->machineFile(), path);
    // No QObject parent may own the manager, because the Registry destructor deletes it.
    QCOMPARE(manager->parent(), nullptr);
    // Leaves the variable unset for the tests that follow.
    qunsetenv("CORVANE_FAKEHW");
}

// The forms beside plain keys, and the keys that let every getter be given, read back as the
// file says; a file without them reads as it always has (the other fixtures).
void tst_Fake::fileForms()
{
    useMachine(QStringLiteral("file-forms.xml"));

    const Device computer(fakeUdi("computer"));
    QCOMPARE(computer.description(), QStringLiteral("Tower workstation"));
    QCOMPARE(computer.icon(), QStringLiteral("computer"));

    // Raw properties are what GenericInterface shows; the interfaces read the keys.
    Device stick(fakeUdi("stick"));
    const auto *generic = stick.as<GenericInterface>();
    // The stick has two values under one name: the raw property is the text "7812", while the
    // volume's size below is 4000000 from the key. Reading one must not return the other.
    QCOMPARE(generic->property(QStringLiteral("size")), QVariant(QStringLiteral("7812")));
    QCOMPARE(generic->allProperties().value(QStringLiteral("MAJOR")), QVariant(QStringLiteral("8")));
    QVERIFY(generic->propertyExists(QStringLiteral("MAJOR")));
    QCOMPARE(stick.as<StorageVolume>()->size(), 4000000ULL);
    // A drive that is also a volume has a size of its own; so has an ignore flag of an access.
    QCOMPARE(stick.as<StorageDrive>()->size(), 4194304ULL);
    QCOMPARE(stick.as<StorageDrive>()->driveType(), StorageDrive::Xd);
    // The ignore flags of the volume and the access differ on the same device, so a shared key
    // could not satisfy both checks.
    QVERIFY(stick.as<StorageVolume>()->isIgnored());
    QVERIFY(!stick.as<StorageAccess>()->isIgnored());
    QVERIFY(stick.isDeviceInterface(DeviceInterface::StorageAccess));

    // Escaped text holds what XML cannot: control characters, a carriage return, white space
    // alone, an unpaired surrogate; a doubled backslash is one.
    QCOMPARE(stick.as<StorageAccess>()->filePath(),
             QStringLiteral("/media/a\x01" "b\x1b[0m\\x"));
    QCOMPARE(stick.as<StorageVolume>()->label(), QStringLiteral("  "));
    QCOMPARE(stick.as<StorageVolume>()->fsType(), QStringLiteral("line\r\nend"));
    // The lone surrogate is appended as a QChar because a universal character name in a literal
    // may not denote a surrogate.
    QCOMPARE(stick.as<StorageVolume>()->uuid(), QStringLiteral("half") + QChar(0xd800));
    // The path lies one level below the mount point, so the device is found by its leading part.
    // The literal is split after \x01 because the following b is a hex digit and would be read
    // into the escape.
    QCOMPARE(Device::storageAccessFromPath(QStringLiteral("/media/a\x01" "b\x1b[0m\\x/f")).udi(),
             stick.udi());

    QCOMPARE(Device(fakeUdi("clear")).as<StorageVolume>()->encryptedContainer().udi(),
             stick.udi());
    // The link goes one way: the clear volume names the stick as its container, and the stick has
    // none.
    QVERIFY(!stick.as<StorageVolume>()->encryptedContainer().isValid());

    // A list of no items is empty; items are taken as written, commas and blanks included.
    QCOMPARE(Device(fakeUdi("burner")).as<OpticalDrive>()->writeSpeeds(), QList<int>());
    const Device camera(fakeUdi("camera"));
    QCOMPARE(camera.as<Camera>()->supportedProtocols(),
             (QStringList{QStringLiteral("ptp"), QStringLiteral("video4linux")}));
    QCOMPARE(camera.as<Camera>()->supportedDrivers(),
             (QStringList{QStringLiteral("gphoto"), QStringLiteral("video4linux")}));
    // Two items are expected. The comma in "mtp, usb" does not separate, unlike in the interfaces
    // key, and the same device's Camera interface has lists of its own.
    QCOMPARE(camera.as<PortableMediaPlayer>()->supportedProtocols(),
             (QStringList{QStringLiteral("mtp, usb"), QStringLiteral("  spaced  out ")}));
    QCOMPARE(camera.as<PortableMediaPlayer>()->supportedDrivers(), QStringList());

    QCOMPARE(Device(fakeUdi("disc")).as<OpticalDisc>()->availableContent(),
             OpticalDisc::ContentTypes(OpticalDisc::Data | OpticalDisc::VideoBluRay));
    QCOMPARE(int(Device(fakeUdi("cpu")).as<Processor>()->instructionSets()),
             int(Processor::IntelSse3 | Processor::IntelSsse3 | Processor::IntelSse41
                 | Processor::IntelSse42));
    QCOMPARE(Device(fakeUdi("phone_battery")).as<Battery>()->type(), Battery::PhoneBattery);
    useMachine(QString());
}

// A device that starts unplugged is known to the machine and comes in when plugged, with its
// raw properties, which also survive an unplug and a plug.
void tst_Fake::unpluggedAtStart()
{
    useMachine(QStringLiteral("file-forms.xml"));
    // An unplugged device must be missing from the list and invalid when asked for by udi.
    QVERIFY(!Device::allDevices().contains(Device(fakeUdi("later"))));
    QVERIFY(!Device(fakeUdi("later")).isValid());
    QVERIFY(FakeMachine::plug(fakeUdi("later")));
    Device later(fakeUdi("later"));
    QVERIFY(later.isValid());
    QCOMPARE(later.product(), QStringLiteral("Plugged later"));
    // The raw "name" stays apart from the product given by the key, even though the device has
    // only just come in.
    QCOMPARE(later.as<GenericInterface>()->property(QStringLiteral("name")).toString(),
             QStringLiteral("kept apart"));

    QVERIFY(FakeMachine::unplug(fakeUdi("stick")));
    QVERIFY(FakeMachine::plug(fakeUdi("stick")));
    Device stick(fakeUdi("stick"));
    QCOMPARE(stick.as<GenericInterface>()->property(QStringLiteral("size")).toString(),
             QStringLiteral("7812"));
    QCOMPARE(stick.as<StorageVolume>()->size(), 4000000ULL);

    // In a fragment too, and the later of two elements with one udi decides.
    QStringList added = FakeMachine::addDevices(
            "<device udi=\"/org/nembra/corvane/fakehw/twice\"><property key=\"name\">A"
            "</property></device><device udi=\"/org/nembra/corvane/fakehw/twice\" "
            "plugged=\"false\"><property key=\"name\">B</property></device>");
    // The udi is returned once although two elements carry it, and it is returned even though the
    // device is not plugged.
    QCOMPARE(added, QStringList{fakeUdi("twice")});
    // The second element says plugged="false" and the first says nothing, so an invalid device
    // shows that the second decided. After the plug its name B confirms it.
    QVERIFY(!Device(fakeUdi("twice")).isValid());
    QVERIFY(FakeMachine::plug(fakeUdi("twice")));
    QCOMPARE(Device(fakeUdi("twice")).product(), QStringLiteral("B"));
    useMachine(QString());
}

// CORVANE_FAKEHW holds the name as the system's bytes: one that is not UTF-8 opens as well.
void tst_Fake::machineFileNamedByBytes()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The bytes 0xff and 0xfe never occur in valid UTF-8, so this name cannot be decoded as such.
    // The directory part is already encoded, so the whole path is one run of bytes.
    const QByteArray path = QFile::encodeName(dir.path()) + "/machine-\xff\xfe.xml";
    QFile source(testData(QStringLiteral("machine.xml")));
    QVERIFY(source.open(QIODevice::ReadOnly));
    const QByteArray text = source.readAll();
    // fopen takes the bytes as they are, while QFile would need the name as a QString.
    FILE *file = std::fopen(path.constData(), "wb");
    QVERIFY(file);
    QCOMPARE(std::fwrite(text.constData(), 1, size_t(text.size()), file), size_t(text.size()));
    std::fclose(file);

    qputenv("CORVANE_FAKEHW", path);
    // A manager already made for this thread would still describe the earlier machine, so it is
    // dropped before the next call reads the variable.
    DeviceManagerPrivate::resetThreadManager();
    QVERIFY(!Device::allDevices().isEmpty());
    // Whatever form the name is held in, encoding it must give back the same bytes, 0xff and 0xfe
    // included.
    QCOMPARE(FakeFileName::encode(FakeMachine::machineFile()), path);
    useMachine(QString());
    // QTemporaryDir cannot name the file to remove it.
    QCOMPARE(std::remove(path.constData()), 0);
}

// The snapshot of a running machine, which corvane-hw attach reads, is a machine file that
// reads back to the same keys and raw properties: escaped text and lists included.
void tst_Fake::snapshotGivesEveryValueBack()
{
    FakeManager machine(nullptr, testData(QStringLiteral("file-forms.xml")));
    FakeSnapshotWriter writer(&machine);
    QString text;
    // The text is drawn in small portions and joined, so the result must not depend on where one
    // portion ends and the next begins.
    while (!writer.atEnd())
        text += writer.next(256);
    QBuffer buffer;
    buffer.setData(text.toUtf8());
    // The buffer must be open for reading before it is handed to the manager, which reads from the
    // device instead of opening a file.
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    FakeManager replayed(nullptr, &buffer, QStringLiteral("snapshot"));
    // Checked first, so that a snapshot that does not parse is reported as such and not as a
    // difference in the devices.
    QCOMPARE(replayed.readError().reason, FakeManager::ReadError::None);
    QCOMPARE(replayed.allUdis(), machine.allUdis());
    // Keys that reads added without a value are left out.
    const auto valued = [](QMap<QString, QVariant> properties) {
        properties.removeIf([](const auto &entry) { return !entry.value().isValid(); });
        return properties;
    };
    // The udi lists were found equal above, so each lookup in the replayed machine finds a device.
    // Keys and raw properties are compared separately, since one name may have a value in each.
    for (const QString &udi : machine.allUdis()) {
        QCOMPARE(valued(replayed.lookupDevice(udi)->allProperties()),
                 valued(machine.lookupDevice(udi)->allProperties()));
        QCOMPARE(replayed.lookupDevice(udi)->rawProperties(), machine.lookupDevice(udi)->rawProperties());
    }
}

// The class has Q_OBJECT in a .cpp file, so the moc output must be included below for its
// meta-object to be compiled in.
CORVANE_TEST(tst_Fake)
#include "tst_fake.moc"
