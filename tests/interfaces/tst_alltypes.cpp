// SPDX-License-Identifier: MIT
// The whole facade table over the fake backend: a device that lists every interface type
// gets a facade of the matching class for each of them, and none for values that name no
// family.
#include "backends/fake/fakedevice.h"
#include "device_p.h"
#include "devicemanager_p.h"

#include "../common/testmachine.h"
#include "../common/testregistry.h"
#include "../common/typetable.h"

#include <Corvane/Device>
#include <Corvane/DeviceNotifier>
#include <corvane/contracts/deviceinterface.h>

#include <QtCore/QScopedPointer>
#include <QtTest/QTest>

using namespace Corvane;

// Qt Test runs init() before each data row, so a row never depends on what an earlier row did to
// the machine. One data-driven test goes through the public Device handle and looks at the facade.
// The other takes the backend device beneath it, makes the bare interface object and asks its
// meta-object casts directly. Both work on the same device, "everything", which therefore has to
// list a type for each row of the shared type table.
class tst_AllTypes : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();

    void facadeOfEachType_data();
    void facadeOfEachType();
    void fakeCastAnswers_data();
    void fakeCastAnswers();
};

void tst_AllTypes::init()
{
    useMachine(QStringLiteral("every-interface.xml"));
    // ignoreMessage() also demands the message: Qt Test fails the row if it never arrives. The
    // call has to come before the parsing that prints it.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("Parsing fake")));
    DeviceNotifier::instance();
}

void tst_AllTypes::facadeOfEachType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("className");

    for (const InterfaceType &row : InterfaceType::all()) {
        const QString name = DeviceInterface::typeToString(row.type);
        // The expected class name is derived from the type name, so "Block" gives
        // "Corvane::Block".
        QTest::newRow(qPrintable(name)) << int(row.type) << QByteArray("Corvane::" + name.toLatin1());
    }
    // An empty class name marks a value that must yield no facade. Unknown, the gaps and Last all
    // carry it.
    QTest::newRow("Unknown") << int(DeviceInterface::Unknown) << QByteArray();
    for (int gap : typeValuesBetweenRows())
        QTest::addRow("gap %d", gap) << gap << QByteArray();
    QTest::newRow("Last") << int(DeviceInterface::Last) << QByteArray();
}

void tst_AllTypes::facadeOfEachType()
{
    QFETCH(int, type);
    QFETCH(QByteArray, className);

    const QString udi = fakeUdi("everything");
    Device device(udi);
    // The type travels as an int because the gap rows hold values without an enumerator; the cast
    // happens here.
    DeviceInterface *facade = device.asDeviceInterface(DeviceInterface::Type(type));
    if (className.isEmpty()) {
        QCOMPARE(facade, nullptr);
        return;
    }
    // This fails with its hint only when there is no facade and the device does not list the type.
    // If the type is listed but the facade is missing, the plain check below fails instead, which
    // keeps the two causes apart.
    QVERIFY2(facade || device.isDeviceInterface(DeviceInterface::Type(type)),
             "the device of every-interface.xml does not list this type: add its name");
    QVERIFY(facade);
    // className() names the most derived class, so a facade of a base class would not pass.
    QCOMPARE(facade->metaObject()->className(), className);
    QVERIFY(facade->isValid());
    // Asked again, the device hands out the same facade.
    QCOMPARE(device.asDeviceInterface(DeviceInterface::Type(type)), facade);
}

void tst_AllTypes::fakeCastAnswers_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("className");
    QTest::addColumn<QStringList>("contracts");

    // The class name doubles as the row name. The contracts are family names, the object's own
    // first and then those it builds on.
    const auto row = [](DeviceInterface::Type type, const char *className,
                        const QStringList &contracts) {
        QTest::newRow(className) << int(type) << QByteArray(className) << contracts;
    };
    row(DeviceInterface::GenericInterface, "FakeGenericInterface", {"GenericInterface"});
    row(DeviceInterface::Processor, "FakeProcessor", {"Processor"});
    row(DeviceInterface::Block, "FakeBlock", {"Block"});
    row(DeviceInterface::StorageAccess, "FakeStorageAccess", {"StorageAccess"});
    row(DeviceInterface::StorageDrive, "FakeStorage", {"StorageDrive", "Block"});
    row(DeviceInterface::OpticalDrive, "FakeCdrom", {"OpticalDrive", "StorageDrive", "Block"});
    row(DeviceInterface::StorageVolume, "FakeVolume", {"StorageVolume", "Block"});
    row(DeviceInterface::OpticalDisc, "FakeOpticalDisc", {"OpticalDisc", "StorageVolume", "Block"});
    row(DeviceInterface::Camera, "FakeCamera", {"Camera"});
    row(DeviceInterface::PortableMediaPlayer, "FakePortableMediaPlayer", {"PortableMediaPlayer"});
    row(DeviceInterface::Battery, "FakeBattery", {"Battery"});
    row(DeviceInterface::NetworkShare, "FakeNetworkShare", {"NetworkShare"});
}

void tst_AllTypes::fakeCastAnswers()
{
    QFETCH(int, type);
    QFETCH(QByteArray, className);
    QFETCH(QStringList, contracts);

    auto *backend = qobject_cast<Backends::Fake::FakeDevice *>(
            DeviceManagerPrivate::self()->privateForUdi(fakeUdi("everything"))->backendObject());
    // The object is made without a facade around it, so the scoped pointer deletes it when the row
    // ends.
    QScopedPointer<QObject> object(backend->makeInterface(DeviceInterface::Type(type)));
    QVERIFY(object);

    QCOMPARE(QByteArray(object->metaObject()->className()),
             "Corvane::Backends::Fake::" + className);
    // qt_metacast() takes a class name or an interface id and returns null for one it does not
    // know.
    QVERIFY(object->qt_metacast("Corvane::Backends::Fake::FakeDeviceInterface"));
    QVERIFY(object->qt_metacast("Corvane::Ifaces::DeviceInterface"));
    QVERIFY(object->qt_metacast(qobject_interface_iid<Ifaces::DeviceInterface *>()));

    // Each object answers its contract and the contracts it builds on, by class name and by
    // interface id, and no other family's.
    for (const InterfaceType &row : InterfaceType::all()) {
        const QString family = DeviceInterface::typeToString(row.type);
        const QByteArray name = "Corvane::Ifaces::" + family.toLatin1();
        const QByteArray id = row.interfaceId;
        // The slash closes the family name, so an id of a longer name with the same beginning is
        // not accepted.
        QVERIFY2(id.startsWith("org.nembra.Corvane.Ifaces." + family.toLatin1() + '/'),
                 id.constData());
        // Comparing with the expected answer checks both directions: FakeStorage must answer Block
        // and must refuse OpticalDrive.
        const bool answers = contracts.contains(family);
        QVERIFY2(bool(object->qt_metacast(name)) == answers, name.constData());
        QVERIFY2(bool(object->qt_metacast(id)) == answers, id.constData());
    }
}

CORVANE_TEST(tst_AllTypes)
#include "tst_alltypes.moc"
