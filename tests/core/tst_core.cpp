// SPDX-License-Identifier: MIT
// The core: the interface vocabulary, the facade mechanics, the generic facade, the per-thread
// manager with its cache and hotplug, and the device handle.
#include "backends/fake/fakebattery.h"
#include "backends/fake/fakedevice.h"
#include "backends/fake/fakegenericinterface.h"
#include "backends/fake/fakemanager.h"
#include "backendregistry_p.h"
#include "device_p.h"
#include "devicemanager_p.h"
#include "interfacetype_p.h"

#include "../common/latebackend.h"
#include "../common/testmachine.h"
#include "../common/testregistry.h"
#include "../common/typetable.h"

#include <Corvane/Device>
#include <Corvane/DeviceNotifier>
#include <Corvane/Battery>
#include <Corvane/GenericInterface>
#include <Corvane/StorageAccess>
#include <corvane/contracts/genericinterface.h>

#include <QtCore/QMetaEnum>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <thread>

using namespace Corvane;
using Corvane::Backends::Fake::FakeBattery;
using Corvane::Backends::Fake::FakeDevice;
using Corvane::Backends::Fake::FakeGenericInterface;
using Corvane::Backends::Fake::FakeManager;
using ChangeMap = QMap<QString, int>;

namespace {

// Works on the calling thread's own manager, so a plug or unplug through it changes only that
// thread's machine. The result is null when there is no backend or when the first one is not the
// fake. The tests use it unchecked because init() has named a machine file.
FakeManager *fakeManager()
{
    const QList<QObject *> backends = DeviceManagerPrivate::self()->backends();
    return backends.isEmpty() ? nullptr : qobject_cast<FakeManager *>(backends.constFirst());
}

// The backend device object behind a handle's private part.
QObject *backendOf(const QString &udi)
{
    // The pointer is borrowed. Call this while a handle or facade of the same UDI keeps the part
    // alive, because the backend device object goes with the last holder, as
    // lastHandleDropsCacheEntry() shows.
    return DeviceManagerPrivate::self()->privateForUdi(udi)->backendObject();
}

// A handle that nobody may use any more; lives in static storage until the program exits.
QList<Device> &staticDevices()
{
    // A local static is built at the first call, here in cleanupTestCase(), and destroyed during
    // program exit, after main() has returned.
    static QList<Device> devices;
    return devices;
}

// Announces a device handle, for queued connections.
class DeviceAnnouncer : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    // The argument type is written with its namespace because moc records the signature as text.
    // handleTravelsInVariantsAndQueuedConnections() invokes the signal by name and passes the same
    // spelling in Q_ARG.
    void announced(const Corvane::Device &device);
};

// A backend that serves nothing and is known by the name of the factory that made it.
class NamedBackend : public Ifaces::DeviceManager
{
public:
    // The object name is what backendSelection() reads back to tell which factory made which
    // backend.
    explicit NamedBackend(const char *name) { setObjectName(QLatin1String(name)); }
    QString udiRoot() const override { return QStringLiteral("/test/") + objectName(); }
    QSet<DeviceInterface::Type> interfaceTypes() const override { return {}; }
    QStringList allUdis() override { return {}; }
    QStringList udisOfType(const QString &, DeviceInterface::Type) override { return {}; }
    QObject *makeDevice(const QString &) override { return nullptr; }
};

bool runs() { return true; }
bool doesNotRun() { return false; }
// qEnvironmentVariableIsEmpty() is true both for an unset variable and for one set to nothing, so
// this condition cannot tell the two apart. The backendSelection() rows expect different results
// for them, so the difference has to be made in createBackends().
bool machineFileNamed() { return !qEnvironmentVariableIsEmpty("CORVANE_FAKEHW"); }
// Stands for a backend that may run here but fails to start. The null result must not turn up in
// the list that createBackends() returns.
Ifaces::DeviceManager *createNothing() { return nullptr; }
// The name is a template argument so that each instance is a plain function without captures,
// whose address fits into the factory table.
template<const char *Name>
Ifaces::DeviceManager *createNamed() { return new NamedBackend(Name); }

// These are named arrays because a string literal cannot be a template argument. The "failing" row
// needs no array, since createNothing() takes no name.
const char platformA[] = "platformA";
const char absent[] = "absent";
const char fake[] = "fake";
const char platformB[] = "platformB";

// Two platform backends around one that cannot run here and one whose start fails, and a fake.
const QList<BackendFactory> testFactories = {
    {platformA, true, &runs, &createNamed<platformA>},
    {absent, true, &doesNotRun, &createNamed<absent>},
    {"failing", true, &runs, &createNothing},
    {fake, false, &machineFileNamed, &createNamed<fake>},
    {platformB, true, &runs, &createNamed<platformB>},
};

} // namespace

// Qt Test runs the private slots in declaration order and takes the rows of a test from the slot
// with the same name plus _data. The tests share no fields: what they have in common is the
// thread's manager and the CORVANE_FAKEHW variable, which init() sets up again each time.
class tst_Core : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Called before each test function, and before each data row of one.
    void init();
    void cleanupTestCase();

    void typeToString_data();
    void typeToString();
    void stringToType_data();
    void stringToType();
    void typeDescription_data();
    void typeDescription();
    void errorTypeRegistered();
    void interfaceTypeTable();

    void facadeDefaultsWhenBackendGone();
    void facadeDestroysBackendOnce();
    void genericFacadeRelaysSignals();
    void relayOfMissingSignalsIsSilent();
    void unrelayedSignals_data();
    void unrelayedSignals();
    void foreignBackendGivesNoFacade();

    void noBackendWithoutMachine();
    void backendSelection_data();
    void backendSelection();
    void deviceFromMachineFile();
    void nullDeviceAndRootParentShareNullPrivate();
    void udiOutsideFakeRootIsInvalid();
    void handlesShareOnePartAndFacade();
    void facadeOutlivesTemporaryHandle();
    void removalAndReturnOfDevice();
    void handleMadeBeforeDeviceIsKnown();
    void lastHandleDropsCacheEntry();
    void backendDestroyedFromOutside_data();
    void backendDestroyedFromOutside();
    void partAwaitingDeletionIsReplaced();
    void sweptCacheKeepsLiveParts();
    void threadsHaveTheirOwnMachine();
    void handleOutlivesItsManager();
    void handlesCompareAndHashByUdi();
    void handleSwapsAndMoves();
    void handleTravelsInVariantsAndQueuedConnections();
    void readyOnceEveryBackendIs_data();
    void readyOnceEveryBackendIs();
};

// Gives every test and row a machine in its initial state, so that one test's unplugging does not
// reach the next. ignoreMessage() has to come before the call that prints, and an expected message
// that never arrives fails the test. instance() is therefore what makes the manager parse the
// file, even for tests such as typeToString() that ask for no device.
void tst_Core::init()
{
    useMachine(QStringLiteral("machine.xml"));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("Parsing fake")));
    DeviceNotifier::instance();
}

void tst_Core::cleanupTestCase()
{
    // Kept past the manager on purpose: destroyed at program exit, after the application.
    staticDevices().append(Device(fakeUdi("computer")));
}

// A null name marks the values without an enumerator. The gap rows follow the interface type
// table, so their number changes with it and may be zero.
void tst_Core::typeToString_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    QTest::newRow("Battery") << int(DeviceInterface::Battery) << "Battery";
    QTest::newRow("StorageAccess") << int(DeviceInterface::StorageAccess) << "StorageAccess";
    QTest::newRow("Unknown") << int(DeviceInterface::Unknown) << "Unknown";
    QTest::newRow("Last") << int(DeviceInterface::Last) << "Last";
    for (int gap : typeValuesBetweenRows())
        QTest::addRow("gap %d", gap) << gap << QString();
    QTest::newRow("beyond the table") << typeValuePastTable() << QString();
    QTest::newRow("negative") << -1 << QString();
}

void tst_Core::typeToString()
{
    QFETCH(int, type);
    QFETCH(QString, name);
    const QString result = DeviceInterface::typeToString(DeviceInterface::Type(type));
    QCOMPARE(result, name);
    // QCOMPARE treats a null and an empty string as equal, so nullness is compared separately.
    // Without this line an empty result for a gap would pass.
    QCOMPARE(result.isNull(), name.isNull());
}

void tst_Core::stringToType_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type");
    // The numbers are written out instead of taken from the enumerators, so renumbering a type
    // fails here even when the names still match.
    QTest::newRow("StorageVolume") << "StorageVolume" << 7;
    QTest::newRow("NetworkShare") << "NetworkShare" << 14;
    QTest::newRow("Last") << "Last" << 65535;
    // The match is exact: a different case, a scope prefix or an empty string gives -1, just as an
    // unknown name does.
    QTest::newRow("lower case") << "storagevolume" << -1;
    QTest::newRow("qualified") << "DeviceInterface::Battery" << -1;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("not a type") << "Toaster" << -1;
}

void tst_Core::stringToType()
{
    QFETCH(QString, name);
    QFETCH(int, type);
    // Kept in a variable of the enumeration's type: loading -1 from it must be well defined.
    const DeviceInterface::Type result = DeviceInterface::stringToType(name);
    QCOMPARE(int(result), type);
}

void tst_Core::typeDescription_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("description");
    QTest::newRow("NetworkShare") << int(DeviceInterface::NetworkShare) << "Network Share";
    QTest::newRow("PortableMediaPlayer") << int(DeviceInterface::PortableMediaPlayer)
                                         << "Portable Media Player";
    QTest::newRow("Unknown") << int(DeviceInterface::Unknown) << "Unknown";
    // Last is the odd one: typeToString() names it, but it has no description. Unknown has both.
    QTest::newRow("Last") << int(DeviceInterface::Last) << QString();
    for (int gap : typeValuesBetweenRows())
        QTest::addRow("gap %d", gap) << gap << QString();
}

void tst_Core::typeDescription()
{
    QFETCH(int, type);
    QFETCH(QString, description);
    const QString result = DeviceInterface::typeDescription(DeviceInterface::Type(type));
    QCOMPARE(result, description);
    // As in typeToString(), QCOMPARE alone would let an empty string pass for a null one.
    QCOMPARE(result.isNull(), description.isNull());
}

void tst_Core::errorTypeRegistered()
{
    // fromName() finds a type only once it is registered under exactly this name, and nothing
    // earlier in this function registers it.
    const QMetaType type = QMetaType::fromName("Corvane::ErrorType");
    QVERIFY(type.isValid());
    QCOMPARE(type, QMetaType::fromType<Corvane::ErrorType>());
    // Together with the flag below this pins the enumeration to an unsigned 32-bit value, which is
    // why 0xffffffffu can be cast to it further down.
    QCOMPARE(type.sizeOf(), 4);
    QVERIFY(type.flags() & QMetaType::IsUnsignedEnumeration);
    // The change maps of propertyChanged have this type. The name is in normalised form, without a
    // space after the comma.
    QVERIFY(QMetaType::fromName("QMap<QString,int>").isValid());

    // Every error has a key name and a description of its own; other values have neither.
    const QMetaEnum names = QMetaEnum::fromType<Corvane::ErrorType>();
    // A new error has to raise this count. If it took the value 7, the check for a missing
    // description of 7 below would have to change as well.
    QCOMPARE(names.keyCount(), 7);
    QCOMPARE(QLatin1String(names.valueToKey(Corvane::DriverMissing)),
             QLatin1String("DriverMissing"));
    // Collects the texts to find duplicates: if two of the seven errors shared a description, the
    // set would hold six entries and the size comparison after the loop would fail.
    QSet<QString> descriptions;
    for (int i = 0; i < names.keyCount(); ++i) {
        const QString description = Corvane::errorDescription(Corvane::ErrorType(names.value(i)));
        QVERIFY2(!description.isEmpty(), names.key(i));
        descriptions.insert(description);
    }
    QCOMPARE(descriptions.size(), names.keyCount());
    QCOMPARE(Corvane::errorDescription(Corvane::DeviceBusy),
             QStringLiteral("The device is busy: a program still uses it"));
    QVERIFY(Corvane::errorDescription(Corvane::ErrorType(7)).isNull());
    QVERIFY(Corvane::errorDescription(Corvane::ErrorType(0xffffffffu)).isNull());
}

void tst_Core::interfaceTypeTable()
{
    // One row for every named type but Unknown and Last, and the fake serves each of them.
    QSet<DeviceInterface::Type> named;
    const QMetaEnum enumerator = QMetaEnum::fromType<DeviceInterface::Type>();
    for (int i = 0; i < enumerator.keyCount(); ++i)
        named.insert(DeviceInterface::Type(enumerator.value(i)));
    named.remove(DeviceInterface::Unknown);
    named.remove(DeviceInterface::Last);
    QCOMPARE(InterfaceType::types(), named);
    // types() is a set, so a type with two rows would go unnoticed in the comparison above.
    // Counting the rows themselves finds it.
    QCOMPARE(InterfaceType::all().size(), named.size());
    QCOMPARE(FakeDevice::servedTypes(), named);
    QCOMPARE(InterfaceType::find(DeviceInterface::Unknown), nullptr);
    QCOMPARE(InterfaceType::find(DeviceInterface::Last), nullptr);
    QCOMPARE(InterfaceType::find(typeValueWithoutName()), nullptr);
    QCOMPARE(InterfaceType::ofInterfaceId("org.example.Unknown/1.0"), DeviceInterface::Unknown);

    // Each row's id is its own contract's, and its facade is the class of its type.
    for (const InterfaceType &row : InterfaceType::all()) {
        const QString name = DeviceInterface::typeToString(row.type);
        QCOMPARE(InterfaceType::ofInterfaceId(row.interfaceId), row.type);
        // Each round uses a device that lists just this one interface. It is declared before the
        // facade so that it is destroyed after it: the facade deletes its backend first, and the
        // device then has no such child left to delete.
        FakeDevice device(fakeUdi("d"), {{QStringLiteral("interfaces"), name}});
        QObject *backend = device.makeInterface(row.type);
        // Asking qt_metacast() for the interface id checks that the backend object implements the
        // contract of its own row and not that of another type.
        QVERIFY2(backend && backend->qt_metacast(row.interfaceId), qPrintable(name));
        QScopedPointer<DeviceInterface> facade(DevicePrivate::createFacade(row.type, backend));
        QVERIFY2(facade, qPrintable(name));
        // className() includes the namespace, so the row of Battery must give "Corvane::Battery".
        // A row that names the wrong facade class fails here.
        QCOMPARE(QString::fromLatin1(facade->metaObject()->className()),
                 QStringLiteral("Corvane::") + name);
    }
}

void tst_Core::facadeDefaultsWhenBackendGone()
{
    // On the heap, so that the device can be deleted while the facade still exists.
    auto *device = new FakeDevice(fakeUdi("d"), {{QStringLiteral("name"), QStringLiteral("D")}});
    QScopedPointer<DeviceInterface> facade(DevicePrivate::createFacade(
            DeviceInterface::GenericInterface,
            device->makeInterface(DeviceInterface::GenericInterface)));
    auto *generic = qobject_cast<GenericInterface *>(facade.data());
    QVERIFY(generic);
    QVERIFY(generic->isValid());
    // Shows that the facade answers from the backend now. The empty answers below would prove
    // nothing if it had never worked.
    QCOMPARE(generic->property(QStringLiteral("name")).toString(), QStringLiteral("D"));

    // The device takes its interface object with it. The facade stays a live object, turns invalid
    // and answers with defaults instead of reaching for the deleted backend.
    delete device;
    QVERIFY(!generic->isValid());
    QVERIFY(!generic->property(QStringLiteral("name")).isValid());
    QVERIFY(generic->allProperties().isEmpty());
    QVERIFY(!generic->propertyExists(QStringLiteral("name")));
}

void tst_Core::facadeDestroysBackendOnce()
{
    FakeDevice device(fakeUdi("d"), {{QStringLiteral("name"), QStringLiteral("D")}});
    // The QPointer turns null when the object dies, and the spy below counts how often destroyed
    // is emitted.
    QPointer<QObject> backend = device.makeInterface(DeviceInterface::GenericInterface);
    QSignalSpy destroyed(backend.data(), &QObject::destroyed);
    // A facade owns its backend object, so deleting the facade must delete the backend as well.
    delete DevicePrivate::createFacade(DeviceInterface::GenericInterface, backend);
    QVERIFY(!backend);
    QCOMPARE(destroyed.count(), 1);
    // The device is still alive and must not keep a deleted child, which its own destructor would
    // delete a second time.
    QVERIFY(device.children().isEmpty());
}

void tst_Core::genericFacadeRelaysSignals()
{
    FakeDevice device(fakeUdi("d"), {{QStringLiteral("name"), QStringLiteral("D")}});
    QScopedPointer<DeviceInterface> facade(DevicePrivate::createFacade(
            DeviceInterface::GenericInterface,
            device.makeInterface(DeviceInterface::GenericInterface)));
    auto *generic = qobject_cast<GenericInterface *>(facade.data());
    QSignalSpy changed(generic, &GenericInterface::propertyChanged);
    QSignalSpy conditions(generic, &GenericInterface::conditionRaised);

    // A backend change map with two entries reaches the facade as one map.
    Q_EMIT device.propertyChanged({{QStringLiteral("a"), GenericInterface::PropertyAdded},
                                   {QStringLiteral("b"), GenericInterface::PropertyRemoved}});
    // This goes the same way as the map above: raised on the device, passed on by its interface
    // object and relayed by the facade. The connections are direct, so the spies can be read
    // without running the event loop.
    device.raiseCondition(QStringLiteral("overheat"), QStringLiteral("fan stopped"));

    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).value<ChangeMap>(),
             (ChangeMap{{"a", GenericInterface::PropertyAdded},
                        {"b", GenericInterface::PropertyRemoved}}));
    QCOMPARE(conditions.count(), 1);
    QCOMPARE(conditions.at(0),
             (QVariantList{QStringLiteral("overheat"), QStringLiteral("fan stopped")}));
}

// A backend object that answers the generic contract's id but declares no signals.
class SilentGeneric : public QObject
{
public:
    // Hands out this without inheriting the contract, so no contract function may be called
    // through the returned pointer. The test asks its facade for nothing but isValid(). The class
    // has no Q_OBJECT, so its meta-object is that of QObject and lists none of the contract's
    // signals.
    void *qt_metacast(const char *name) override
    {
        if (qstrcmp(name, qobject_interface_iid<Ifaces::GenericInterface *>()) == 0)
            return this;
        return QObject::qt_metacast(name);
    }
};

void tst_Core::relayOfMissingSignalsIsSilent()
{
    // Has to be set before the facade is made, because connecting to a signal that does not exist
    // prints its warning at that moment. The pattern matches any warning text.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    // No owner is needed here, since the facade takes the backend over and deletes it.
    auto *backend = new SilentGeneric;
    QScopedPointer<DeviceInterface> facade(
            DevicePrivate::createFacade(DeviceInterface::GenericInterface, backend));
    QVERIFY(facade);
    QVERIFY(facade->isValid());
}

// A generic backend whose conditionRaised is an ordinary function rather than a signal: it
// builds against the contract, but its facade could never relay the condition.
class HalfSignalledGeneric : public QObject, public Ifaces::GenericInterface
{
    Q_OBJECT
    Q_INTERFACES(Corvane::Ifaces::GenericInterface)
public:
    QVariant property(const QString &) const override { return QVariant(); }
    QMap<QString, QVariant> allProperties() const override { return {}; }
    bool propertyExists(const QString &) const override { return false; }
    // Standing outside Q_SIGNALS, this needs a body of its own and does not appear among the
    // signals of the meta-object, although the compiler accepts it as the override of the
    // contract's function.
    void conditionRaised(const QString &, const QString &) override { }

Q_SIGNALS:
    // The contract declares its signals as virtual functions. As a signal, this override gets its
    // body from moc.
    void propertyChanged(const QMap<QString, int> &changes) override;
};

void tst_Core::unrelayedSignals_data()
{
    // The comparison works on meta-objects alone, so the rows need no instances.
    QTest::addColumn<const QMetaObject *>("backendClass");
    QTest::addColumn<const QMetaObject *>("facadeClass");
    // Signatures are in moc's normalised form, in which a const QString & parameter is written as
    // QString.
    QTest::addColumn<QList<QByteArray>>("unrelayed");
    QTest::newRow("an ordinary function is no signal")
            << &HalfSignalledGeneric::staticMetaObject << &GenericInterface::staticMetaObject
            << QList<QByteArray>{"conditionRaised(QString,QString)"};
    QTest::newRow("every signal there")
            << &FakeGenericInterface::staticMetaObject << &GenericInterface::staticMetaObject
            << QList<QByteArray>();
    // Repairing is optional: its two signals may be missing, the others not.
    QTest::newRow("optional signals left out")
            << &QObject::staticMetaObject << &StorageAccess::staticMetaObject
            << QList<QByteArray>{"accessibilityChanged(bool,QString)",
                                 "setupDone(Corvane::ErrorType,QVariant,QString)",
                                 "teardownDone(Corvane::ErrorType,QVariant,QString)",
                                 "setupRequested(QString)", "teardownRequested(QString)"};
    // The facade's clone of a signal with a defaulted argument is no signal of its own: the
    // fake battery declares chargeStateChanged without the default, and so without the clone.
    QTest::newRow("defaulted argument")
            << &FakeBattery::staticMetaObject << &Battery::staticMetaObject
            << QList<QByteArray>();
}

void tst_Core::unrelayedSignals()
{
    QFETCH(const QMetaObject *, backendClass);
    QFETCH(const QMetaObject *, facadeClass);
    QFETCH(QList<QByteArray>, unrelayed);
    // Lists compare element by element, so the expected signals must be in the order in which
    // unrelayedSignals() reports them, not just be the same set.
    QCOMPARE(DeviceInterfacePrivate::unrelayedSignals(backendClass, facadeClass), unrelayed);
}

void tst_Core::foreignBackendGivesNoFacade()
{
    // Lives on the stack and is passed three times: a refused object stays with the caller, and
    // createFacade() must not delete it. It answers no contract id, so it is refused even for a
    // type that has a row.
    QObject plain;
    QCOMPARE(DevicePrivate::createFacade(DeviceInterface::GenericInterface, &plain), nullptr);
    QCOMPARE(DevicePrivate::createFacade(DeviceInterface::Unknown, &plain), nullptr);
    QCOMPARE(DevicePrivate::createFacade(DeviceInterface::Last, &plain), nullptr);
}

void tst_Core::noBackendWithoutMachine()
{
    // Replaces the machine that init() has just set up. The second half of the test gets to the
    // same state by setting the variable to an empty value itself.
    useMachine(QString());
    QVERIFY(Device::allDevices().isEmpty());
    QVERIFY(!Device(fakeUdi("computer")).isValid());
    qputenv("CORVANE_FAKEHW", QByteArray());
    // The existing manager keeps the backends it was made with. Only after the reset does self()
    // make a new one under the changed variable.
    DeviceManagerPrivate::resetThreadManager();
    QVERIFY(DeviceManagerPrivate::self()->backends().isEmpty());
}

void tst_Core::backendSelection_data()
{
    // Separates an unset variable from an empty one, which the machineFile column alone cannot
    // express: both rows carry an empty byte array.
    QTest::addColumn<bool>("set");
    QTest::addColumn<QByteArray>("machineFile");
    QTest::addColumn<QStringList>("created");
    // Of the five factories, "absent" cannot run, "failing" returns null and the fake has no
    // machine file, which leaves platformA and platformB in table order.
    QTest::newRow("unset: every platform backend that runs, in order")
            << false << QByteArray() << QStringList{"platformA", "platformB"};
    QTest::newRow("empty: none") << true << QByteArray() << QStringList();
    // Both platform backends could run here too, but a named machine file shuts them out.
    QTest::newRow("a file: the fake alone")
            << true << QByteArray("machine.xml") << QStringList{"fake"};
}

void tst_Core::backendSelection()
{
    QFETCH(bool, set);
    QFETCH(QByteArray, machineFile);
    QFETCH(QStringList, created);
    if (set)
        qputenv("CORVANE_FAKEHW", machineFile);
    else
        qunsetenv("CORVANE_FAKEHW");

    // Calls the selection directly with the test's own table, so the result does not depend on
    // which backends this platform has.
    const QList<Ifaces::DeviceManager *> backends = createBackends(testFactories);
    QStringList names;
    for (const Ifaces::DeviceManager *backend : backends) {
        names.append(backend->objectName());
        // No parent means that the caller owns the backends, hence the qDeleteAll() below.
        QCOMPARE(backend->parent(), nullptr);
    }
    qDeleteAll(backends);
    // The names are copies, so they can be compared after the deletion. QCOMPARE returns from the
    // function on failure and would skip a deletion placed after it.
    QCOMPARE(names, created);
}

// The expected values are those of machine.xml. A device added to that file changes the counts at
// the end, and also the 7 in threadsHaveTheirOwnMachine().
void tst_Core::deviceFromMachineFile()
{
    const Device disk(fakeUdi("storage_serial_HD56890I"));
    QVERIFY(disk.isValid());
    QCOMPARE(disk.udi(), fakeUdi("storage_serial_HD56890I"));
    QCOMPARE(disk.vendor(), QStringLiteral("Acme Disks"));
    QCOMPARE(disk.product(), QStringLiteral("HD250GB"));
    QCOMPARE(disk.description(), QStringLiteral("HD250GB"));
    QCOMPARE(disk.displayName(), QStringLiteral("HD250GB"));
    QCOMPARE(disk.icon(), QStringLiteral("hdd-unmount"));
    QVERIFY(disk.emblems().isEmpty());
    QCOMPARE(disk.parentUdi(), fakeUdi("computer"));
    QCOMPARE(disk.parent().udi(), fakeUdi("computer"));
    QVERIFY(disk.isDeviceInterface(DeviceInterface::StorageDrive));
    QVERIFY(!disk.isDeviceInterface(DeviceInterface::Battery));

    const Device root(fakeUdi("volume_uuid_feedface"));
    QCOMPARE(root.emblems(), QStringList{QStringLiteral("emblem-mounted")});
    QCOMPARE(Device(fakeUdi("computer")).icon(), QStringLiteral("system"));

    QCOMPARE(Device::allDevices().size(), 7);
    QCOMPARE(Device::listFromType(DeviceInterface::StorageVolume).size(), 2);
    QCOMPARE(Device::listFromType(DeviceInterface::Block, fakeUdi("computer")).size(), 2);
}

void tst_Core::nullDeviceAndRootParentShareNullPrivate()
{
    DeviceManagerPrivate *manager = DeviceManagerPrivate::self();
    const Device null;
    const Device root(fakeUdi("computer"));
    QVERIFY(!null.isValid());
    QVERIFY(null.udi().isEmpty());
    QVERIFY(null.vendor().isNull());
    QVERIFY(null.emblems().isEmpty());
    QCOMPARE(null.asDeviceInterface(DeviceInterface::GenericInterface), nullptr);
    // The root's parent UDI is empty, so it leads to the same private part as a null QString does.
    // There is one null part per manager, not one per handle.
    QCOMPARE(manager->privateForUdi(QString()), manager->privateForUdi(root.parentUdi()));
    QVERIFY(root.parent().udi().isEmpty());
    QVERIFY(!null.parent().isValid());
}

void tst_Core::udiOutsideFakeRootIsInvalid()
{
    const Device outside(QStringLiteral("/org/example/other/computer"));
    QVERIFY(!outside.isValid());
    // An invalid handle still remembers the UDI it was made with. Comparing and hashing handles by
    // UDI relies on this.
    QCOMPARE(outside.udi(), QStringLiteral("/org/example/other/computer"));
    QVERIFY(outside.product().isNull());
    // The other way to be invalid: the UDI is inside the fake's root, but the machine has no such
    // device.
    QVERIFY(!Device(fakeUdi("no-such-device")).isValid());
}

void tst_Core::handlesShareOnePartAndFacade()
{
    const QString udi = fakeUdi("acpi_CPU0");
    Device first(udi);
    const Device second(udi);
    const Device copy = first;
    DeviceInterface *facade = first.asDeviceInterface(DeviceInterface::GenericInterface);
    QVERIFY(facade);
    QCOMPARE(second.asDeviceInterface(DeviceInterface::GenericInterface), facade);
    QCOMPARE(copy.asDeviceInterface(DeviceInterface::GenericInterface), facade);
    QCOMPARE(first.as<GenericInterface>(), facade);
    // One backend interface object: makeInterface was asked once.
    QCOMPARE(backendOf(udi)->children().size(), 1);

    // None of these values has a row in the table, so each must give null, although the device
    // itself is valid and already has a facade.
    QCOMPARE(first.asDeviceInterface(DeviceInterface::Unknown), nullptr);
    QCOMPARE(first.asDeviceInterface(DeviceInterface::Last), nullptr);
    for (int gap : typeValuesBetweenRows())
        QCOMPARE(first.asDeviceInterface(DeviceInterface::Type(gap)), nullptr);
    QCOMPARE(first.asDeviceInterface(DeviceInterface::Type(typeValuePastTable())), nullptr);
}

void tst_Core::facadeOutlivesTemporaryHandle()
{
    // The temporary handle is gone at the end of this statement. From then on the facade alone
    // keeps the shared part alive.
    QPointer<GenericInterface> generic = Device(fakeUdi("acpi_BAT0")).as<GenericInterface>();
    QVERIFY(generic);
    QCOMPARE(generic->property(QStringLiteral("name")).toString(), QStringLiteral("Battery Bay"));

    fakeManager()->unplug(fakeUdi("acpi_BAT0"));
    QVERIFY(!generic);
}

void tst_Core::removalAndReturnOfDevice()
{
    const QString udi = fakeUdi("acpi_BAT0");
    Device battery(udi);
    QPointer<GenericInterface> before = battery.as<GenericInterface>();
    QVERIFY(before);

    QSignalSpy added(DeviceNotifier::instance(), &DeviceNotifier::deviceAdded);
    QSignalSpy removed(DeviceNotifier::instance(), &DeviceNotifier::deviceRemoved);
    // Each flag starts with the opposite of the expected value, so a slot that never runs fails
    // the test.
    bool validInRemoved = true;
    bool facadeGoneInRemoved = false;
    bool sharedInRemoved = false;
    bool validInAdded = false;
    connect(DeviceNotifier::instance(), &DeviceNotifier::deviceRemoved, this,
            [&](const QString &which) {
                // A handle made inside the slot joins the part that battery holds. Both must
                // already see the device as gone, so the part has to be updated before the
                // notifier emits.
                const Device seen(which);
                validInRemoved = seen.isValid();
                facadeGoneInRemoved = before.isNull();
                sharedInRemoved = seen.as<GenericInterface>() == nullptr && !battery.isValid();
            });
    connect(DeviceNotifier::instance(), &DeviceNotifier::deviceAdded, this,
            [&](const QString &which) { validInAdded = Device(which).isValid(); });

    // The notifier emits during this call, so the count and the flags can be checked right after
    // it.
    fakeManager()->unplug(udi);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.at(0).at(0).toString(), udi);
    QVERIFY(!validInRemoved);
    QVERIFY(facadeGoneInRemoved);
    QVERIFY(sharedInRemoved);
    QVERIFY(!battery.isValid());
    QVERIFY(battery.product().isNull());

    fakeManager()->plug(udi);
    QCOMPARE(added.count(), 1);
    QVERIFY(validInAdded);
    // The same handle works again without being reassigned, because its part picks up the new
    // backend device. The facade is a new object, as the old one was destroyed on removal.
    QVERIFY(battery.isValid());
    GenericInterface *after = battery.as<GenericInterface>();
    QVERIFY(after);
    QCOMPARE(after->property(QStringLiteral("name")).toString(), QStringLiteral("Battery Bay"));
}

void tst_Core::handleMadeBeforeDeviceIsKnown()
{
    const QString udi = fakeUdi("acpi_BAT0");
    fakeManager()->unplug(udi);
    // Made while the device is absent. The handle still holds a cached part, and that part becomes
    // valid when the device is plugged in.
    const Device early(udi);
    const Device copy = early;
    QVERIFY(!early.isValid());

    bool validWhenAnnounced = false;
    // Asks the copy from inside the slot: parts made early must be valid by the time deviceAdded
    // is emitted, not just after plug() returns.
    connect(DeviceNotifier::instance(), &DeviceNotifier::deviceAdded, this,
            [&] { validWhenAnnounced = copy.isValid(); });
    fakeManager()->plug(udi);
    QVERIFY(validWhenAnnounced);
    QVERIFY(early.isValid());
}

void tst_Core::lastHandleDropsCacheEntry()
{
    const QString udi = fakeUdi("acpi_CPU0");
    QPointer<QObject> firstBackend;
    {
        // The inner scope ends the only handle. No facade is requested here, since one would keep
        // the part alive, as in partAwaitingDeletionIsReplaced().
        const Device cpu(udi);
        firstBackend = backendOf(udi);
        QVERIFY(firstBackend);
    }
    // No handle and no facade held the part: it went at once, with its backend device object.
    QVERIFY(!firstBackend);
    QVERIFY(Device(udi).isValid());
}

void tst_Core::backendDestroyedFromOutside_data()
{
    QTest::addColumn<bool>("withFacade");
    QTest::addColumn<bool>("returnedFirst");
    QTest::newRow("facade held") << true << false;
    QTest::newRow("no facade") << false << false;
    QTest::newRow("facade made after the device returned") << true << true;
}

void tst_Core::backendDestroyedFromOutside()
{
    QFETCH(bool, withFacade);
    QFETCH(bool, returnedFirst);
    const QString udi = fakeUdi("acpi_CPU0");
    const Device cpu(udi);
    // The unplugging destroys the first facade, and the replugging gives the part a second backend
    // device. The facade made below then belongs to that second one, so the part must watch the
    // new backend as closely as it did the first.
    if (returnedFirst) {
        QVERIFY(cpu.as<GenericInterface>());
        fakeManager()->unplug(udi);
        fakeManager()->plug(udi);
        QVERIFY(cpu.isValid());
    }
    QPointer<GenericInterface> generic;
    if (withFacade) {
        generic = Device(udi).as<GenericInterface>();
        QVERIFY(generic);
    }
    QSignalSpy removed(DeviceNotifier::instance(), &DeviceNotifier::deviceRemoved);

    // Deletes the backend device without telling the manager. The part has to notice the
    // destruction by itself and drop its facade, or both would be left with dangling pointers.
    delete backendOf(udi);
    QVERIFY(!cpu.isValid());
    QVERIFY(!generic);
    QVERIFY(cpu.vendor().isNull());
    // cpu still holds the part, so this handle shares it and finds no backend. The device is not
    // looked up afresh.
    QCOMPARE(Device(udi).as<GenericInterface>(), nullptr);
    // The machine has reported no removal, so the notifier must not announce one.
    QCOMPARE(removed.count(), 0);
}

void tst_Core::partAwaitingDeletionIsReplaced()
{
    const QString udi = fakeUdi("acpi_BAT0");
    // Watches the part without keeping it alive.
    QPointer<DevicePrivate> old;
    {
        Device battery(udi);
        QVERIFY(battery.as<GenericInterface>());
        old = DeviceManagerPrivate::self()->privateForUdi(udi);
    }
    // Only the facade kept the part alive; removal drops it and schedules the deletion.
    fakeManager()->unplug(udi);
    QVERIFY(old);
    QVERIFY(old->isDeletionPending());
    // The device returns while the old part is still waiting for its deletion. A new handle must
    // not be given that part, since it would be destroyed underneath the handle shortly after.
    fakeManager()->plug(udi);

    const Device fresh(udi);
    QVERIFY(fresh.isValid());
    QVERIFY(DeviceManagerPrivate::self()->privateForUdi(udi) != old.data());

    // Deferred deletions normally wait until control returns to the event loop, which does not
    // happen within this function, so they are sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!old);
    // The old part's destruction must not drop the new part's cache entry.
    QVERIFY(fresh.isValid());
    QCOMPARE(DeviceManagerPrivate::self()->privateForUdi(udi)->udi(), udi);
    QVERIFY(fresh.as<GenericInterface>());
}

void tst_Core::sweptCacheKeepsLiveParts()
{
    const QString udi = fakeUdi("acpi_CPU0");
    const Device cpu(udi);
    const QPointer<GenericInterface> generic = Device(udi).as<GenericInterface>();
    // Kept only to compare identity at the end: a different address would mean that the live entry
    // had been swept and its part made anew.
    QObject *backend = backendOf(udi);
    QVERIFY(generic);
    // Many short-lived handles of other UDIs grow the cache past several sweeps.
    for (int i = 0; i < 1000; ++i)
        QVERIFY(!Device(fakeUdi("gone_%1").arg(i)).isValid());
    // After the 1000 other UDIs, gone_0 to gone_999, the cache must still lead to the very same
    // facade and backend object.
    QCOMPARE(Device(udi).as<GenericInterface>(), generic.data());
    QCOMPARE(backendOf(udi), backend);
    QVERIFY(cpu.isValid());
}

void tst_Core::threadsHaveTheirOwnMachine()
{
    const QString udi = fakeUdi("acpi_BAT0");
    DeviceNotifier *mainNotifier = DeviceNotifier::instance();
    DeviceNotifier *otherNotifier = nullptr;
    bool validInOther = false;
    bool stillValidAfterUnplug = false;
    int devicesInOther = 0;

    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("Parsing fake")));
    // The lambda only stores its results, and the checks follow on the main thread: a failing
    // QVERIFY in here would leave the lambda but not the test.
    std::thread other([&] {
        // Compared with the main thread's notifier later, but never used through the pointer.
        otherNotifier = DeviceNotifier::instance();
        validInOther = Device(udi).isValid();
        devicesInOther = Device::allDevices().size();
        fakeManager()->unplug(udi);
    });
    // join() must come before the results are read. It orders the thread's writes before the reads
    // below, so the variables need no lock.
    other.join();
    QVERIFY(otherNotifier && otherNotifier != mainNotifier);
    QVERIFY(validInOther);
    QCOMPARE(devicesInOther, 7);
    // The other thread unplugged the battery from its own machine, so this thread's machine must
    // still have it.
    stillValidAfterUnplug = Device(udi).isValid();
    QVERIFY(stillValidAfterUnplug);
}

void tst_Core::handleOutlivesItsManager()
{
    Device survivor(fakeUdi("acpi_CPU0"));
    QPointer<GenericInterface> generic = survivor.as<GenericInterface>();
    // Not asked again. It is there to hold the null part past the reset and to be destroyed after
    // the manager that made it.
    Device rootOfNull = Device(fakeUdi("computer")).parent();
    QVERIFY(survivor.isValid() && generic);

    // Destroys this thread's manager while handles and a facade exist. The facade goes with it,
    // and the handles stay usable as invalid ones that know only their UDI.
    DeviceManagerPrivate::resetThreadManager();
    QVERIFY(!generic);
    QVERIFY(!survivor.isValid());
    QCOMPARE(survivor.udi(), fakeUdi("acpi_CPU0"));
    QVERIFY(survivor.vendor().isNull());
    Device copy = survivor;
    QVERIFY(!copy.isValid());

    // A handle made from another thread outlives that thread's manager too.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("Parsing fake")));
    Device fromThread;
    // A second message is expected: making a handle after the reset gives this thread a new
    // manager, and the other thread makes one of its own.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("Parsing fake")));
    std::thread other([&] {
        Device inThread(fakeUdi("acpi_BAT0"));
        inThread.asDeviceInterface(DeviceInterface::GenericInterface);
        // Carries the part out of the thread. inThread ends here, and the thread's manager goes
        // when the thread does, which leaves fromThread as an invalid handle.
        fromThread = inThread;
    });
    other.join();
    QVERIFY(!fromThread.isValid());
}

void tst_Core::handlesCompareAndHashByUdi()
{
    const Device cpu(fakeUdi("acpi_CPU0"));
    const Device sameCpu(fakeUdi("acpi_CPU0"));
    const Device battery(fakeUdi("acpi_BAT0"));
    // Handles of unknown devices follow the same rule: they equal each other by UDI, valid or not.
    const Device unknown(fakeUdi("no_such_device"));
    QVERIFY(cpu == sameCpu);
    QVERIFY(!(cpu != sameCpu));
    QVERIFY(cpu != battery);
    QVERIFY(Device() == Device(QString()));
    QVERIFY(unknown == Device(fakeUdi("no_such_device")));
    QVERIFY(unknown != cpu);
    QCOMPARE(qHash(cpu), qHash(sameCpu));
    QCOMPARE(qHash(cpu, 42), qHash(sameCpu, 42));

    // Equality is by UDI, not by shared part: a handle that outlived its manager still equals
    // a new handle of the same UDI.
    DeviceManagerPrivate::resetThreadManager();
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("Parsing fake")));
    const Device fresh(fakeUdi("acpi_CPU0"));
    QVERIFY(!cpu.isValid() && fresh.isValid());
    QVERIFY(cpu == fresh);
    QCOMPARE(qHash(cpu), qHash(fresh));

    // Five handles but three UDIs: the CPU three times, the battery and the empty one. That fresh
    // merges with cpu shows that the set ignores validity too.
    const QSet<Device> set{cpu, sameCpu, fresh, battery, Device()};
    QCOMPARE(set.size(), 3);
    // The battery in the set belongs to the destroyed manager, yet a new handle finds it by its
    // UDI.
    QVERIFY(set.contains(Device(fakeUdi("acpi_BAT0"))));
}

void tst_Core::handleSwapsAndMoves()
{
    Device cpu(fakeUdi("acpi_CPU0"));
    Device battery(fakeUdi("acpi_BAT0"));
    const QPointer<GenericInterface> cpuFacade = cpu.as<GenericInterface>();
    QVERIFY(cpuFacade);

    // Unqualified, so that argument-dependent lookup finds the swap of Device's own namespace.
    // From here on the variable names are crossed: battery holds the CPU.
    swap(cpu, battery);
    QCOMPARE(cpu.udi(), fakeUdi("acpi_BAT0"));
    QCOMPARE(battery.udi(), fakeUdi("acpi_CPU0"));
    QCOMPARE(battery.as<GenericInterface>(), cpuFacade.data());

    // A move hands the shared part over: same facade, and the moved-from handle is the null
    // device, safe to ask and to assign.
    Device moved(std::move(battery));
    QCOMPARE(moved.as<GenericInterface>(), cpuFacade.data());
    QVERIFY(!battery.isValid());
    QVERIFY(battery.udi().isEmpty());
    QVERIFY(battery.vendor().isNull());
    QVERIFY(!battery.isDeviceInterface(DeviceInterface::GenericInterface));
    QCOMPARE(battery.asDeviceInterface(DeviceInterface::GenericInterface), nullptr);
    QVERIFY(battery == Device());
    battery = moved;
    QCOMPARE(battery.udi(), fakeUdi("acpi_CPU0"));

    Device target(fakeUdi("computer"));
    // The target gives up its own part and takes over that of the CPU, including the facade made
    // at the start.
    target = std::move(moved);
    QCOMPARE(target.as<GenericInterface>(), cpuFacade.data());
    QVERIFY(cpuFacade);
}

void tst_Core::handleTravelsInVariantsAndQueuedConnections()
{
    const Device cpu(fakeUdi("acpi_CPU0"));
    QCOMPARE(QMetaType::fromName("Corvane::Device"), QMetaType::fromType<Device>());

    const QVariant variant = QVariant::fromValue(cpu);
    QCOMPARE(variant.metaType(), QMetaType::fromType<Device>());
    QVERIFY(variant.canConvert<Device>());
    QCOMPARE(variant.value<Device>(), cpu);
    QVERIFY(variant.value<Device>().isValid());
    // The two variants hold separate handles, so they are equal only if QVariant uses the handle's
    // own comparison.
    QCOMPARE(variant, QVariant::fromValue(Device(fakeUdi("acpi_CPU0"))));

    // A queued connection copies the handle into the event and delivers it later.
    DeviceAnnouncer announcer;
    QSignalSpy spy(&announcer, &DeviceAnnouncer::announced);
    QList<Device> received;
    // A queued connection needs a context object, whose thread's event loop runs the lambda.
    connect(&announcer, &DeviceAnnouncer::announced, this,
            [&received](const Device &device) { received.append(device); },
            Qt::QueuedConnection);
    Q_EMIT announcer.announced(cpu);
    // Nothing may have arrived yet, or the connection would not be queued. QTRY_COMPARE below runs
    // the event loop until the handle is delivered.
    QVERIFY(received.isEmpty());
    QTRY_COMPARE(received.size(), 1);
    QCOMPARE(received.constFirst(), cpu);
    QVERIFY(received.constFirst().isValid());
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<Device>(), cpu);

    // The same by signature text, which needs the type's name.
    QVERIFY(QMetaObject::invokeMethod(&announcer, "announced", Qt::QueuedConnection,
                                      Q_ARG(Corvane::Device, cpu)));
    // This delivery takes two trips through the event loop: the first emits the signal, and the
    // queued connection then posts the call of the lambda.
    QTRY_COMPARE(received.size(), 2);
    QCOMPARE(received.at(1), cpu);
}


void tst_Core::readyOnceEveryBackendIs_data()
{
    QTest::addColumn<int>("late");
    QTest::newRow("every backend ready at creation") << 0;
    QTest::newRow("one backend waiting") << 1;
    QTest::newRow("two backends waiting") << 2;
}

void tst_Core::readyOnceEveryBackendIs()
{
    QFETCH(int, late);
    // One backend without any waiting comes first in each row, so a row with late set also covers
    // a mix of ready and unready backends.
    QList<Ifaces::DeviceManager *> backends{new NamedBackend(platformA)};
    QList<LateBackend *> waiting;
    for (int i = 0; i < late; ++i) {
        waiting.append(new LateBackend);
        backends.append(waiting.constLast());
    }
    // Built directly, apart from the thread's own manager, so that the test can choose the
    // backends.
    DeviceManagerPrivate manager(backends);
    QStringList events;
    connect(&manager, &DeviceNotifier::deviceAdded, this,
            [&](const QString &udi) { events.append(udi); });
    connect(&manager, &DeviceNotifier::ready, this, [&] {
        // Records the state as seen from within the slot: isReady() must already be true when the
        // signal is emitted.
        events.append(manager.isReady() ? QStringLiteral("ready") : QStringLiteral("not ready"));
    });
    QCOMPARE(manager.isReady(), late == 0);

    QStringList expected;
    // With two waiting backends, the first finish() adds /test/late/0 and the manager must still
    // be unready at the top of the second round. The second adds /test/late/1, and only then may
    // "ready" follow, so three events are expected.
    for (int i = 0; i < late; ++i) {
        QVERIFY(!manager.isReady());
        const QString udi = QStringLiteral("/test/late/%1").arg(i);
        waiting.at(i)->finish(udi);
        expected.append(udi);
    }
    expected.append(QStringLiteral("ready"));
    // A manager ready at creation says so from the event loop, not during its creation.
    QCOMPARE(events.isEmpty(), late == 0);
    QTRY_COMPARE(events, expected);
    // Once per manager: a backend that announces again is not passed on.
    if (late > 0)
        waiting.constFirst()->finish();
    // Gives a wrongly repeated signal the chance to arrive before the events are compared again.
    QCoreApplication::processEvents();
    QCOMPARE(events, expected);
    QVERIFY(manager.isReady());
}

// The macro defines a static constant whose initialiser registers the class, so this happens
// before main() runs. It brings its own semicolon.
CORVANE_TEST(tst_Core)
#include "tst_core.moc"
