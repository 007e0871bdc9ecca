// SPDX-License-Identifier: MIT
// The camera and portable media player facades over their fake classes: the protocol and
// driver lists, the opaque handle, the null protocol of the property, the separation of the
// two families and the facades' defaults once the backend object is gone.
#include "backends/fake/fakecamera.h"
#include "backends/fake/fakedevice.h"
#include "backends/fake/fakeportablemediaplayer.h"
#include "device_p.h"
#include "devicemanager_p.h"

#include "../common/testmachine.h"
#include "../common/testregistry.h"

#include <Corvane/Device>
#include <Corvane/DeviceNotifier>
#include <Corvane/GenericInterface>
#include <corvane/contracts/camera.h>
#include <corvane/contracts/portablemediaplayer.h>
#include <Corvane/Camera>
#include <Corvane/PortableMediaPlayer>

#include <QtCore/QPointer>
#include <QtTest/QTest>

using namespace Corvane;
using Corvane::Backends::Fake::FakeCamera;
using Corvane::Backends::Fake::FakePortableMediaPlayer;

namespace {

// Gives the backend's own device object. The tests cast it to FakeDevice to make interface objects
// by hand, or search its children for the object behind a facade.
QObject *backendDeviceOf(const QString &udi)
{
    return DeviceManagerPrivate::self()->privateForUdi(udi)->backendObject();
}

// Answers both contracts and remembers the protocol each call passed.
class RecordingBackend : public QObject,
                         public Ifaces::Camera,
                         public Ifaces::PortableMediaPlayer
{
    Q_OBJECT
    Q_INTERFACES(Corvane::Ifaces::DeviceInterface Corvane::Ifaces::Camera
                         Corvane::Ifaces::PortableMediaPlayer)
public:
    // One set of overrides serves both contracts, since they declare these getters with the same
    // signatures.
    QStringList supportedProtocols() const override { return {QStringLiteral("mtp")}; }
    QStringList supportedDrivers(QString protocol) const override
    {
        // Logging happens inside a const getter, which is why the list is mutable. A test reads it
        // afterwards to see how often the getter was called and with what.
        protocols.append(protocol);
        return {QStringLiteral("driver")};
    }
    QVariant driverHandle(const QString &driver) const override { return driver; }

    mutable QStringList protocols;
};

} // namespace

// The list tests read the same values twice, by getter and by property, because an application or
// a query may use either way. Other tests go beneath the Device handle: they hand createFacade() a
// backend object of their own, or delete the fake object while its facade is still in use. init()
// selects the machine again before each row, so such damage does not reach the next one.
class tst_Camera : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();

    void cameraLists_data();
    void cameraLists();
    void playerLists_data();
    void playerLists();
    void driverHandleIsInvalid();
    void driversPropertyPassesNullProtocol_data();
    void driversPropertyPassesNullProtocol();
    void familiesDoNotCross();
    void absentKeysAreAdded_data();
    void absentKeysAreAdded();
    void defaultsWhenBackendGone();
};

void tst_Camera::init()
{
    // The machine is selected before anything asks for devices. The parse message is announced
    // next, since Qt Test has to know of it before it is printed and fails the test if it does not
    // come.
    useMachine(QStringLiteral("cameras-and-players.xml"));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("Parsing fake")));
    DeviceNotifier::instance();
}

void tst_Camera::cameraLists_data()
{
    QTest::addColumn<QString>("udi");
    QTest::addColumn<QStringList>("protocols");
    QTest::addColumn<QStringList>("drivers");

    QTest::newRow("gphoto") << fakeUdi("camera_gphoto") << QStringList{QStringLiteral("usb")}
                            << QStringList{QStringLiteral("gphoto")};
    // The camera's access method is neither trimmed nor split: " ptp, usb " comes back as one item
    // with its comma and blanks. The player's lists below are split.
    QTest::newRow("access method as stored, one item")
            << fakeUdi("camera_plain") << QStringList{QStringLiteral(" ptp, usb ")}
            << QStringList();
    // The two absent keys end differently. The protocol list wraps an empty string and so has one
    // item, while the driver list has none.
    QTest::newRow("absent keys: one empty protocol, no driver")
            << fakeUdi("camera_bare") << QStringList{QString()} << QStringList();
}

void tst_Camera::cameraLists()
{
    QFETCH(QString, udi);
    QFETCH(QStringList, protocols);
    QFETCH(QStringList, drivers);

    // The Device is a temporary that is gone after this statement, yet the facade is used on. The
    // handle therefore cannot be the facade's owner.
    Camera *camera = Device(udi).as<Camera>();
    QVERIFY(camera);
    QCOMPARE(camera->supportedProtocols(), protocols);
    QCOMPARE(camera->property("supportedProtocols").toStringList(), protocols);
    // The drivers do not depend on the protocol asked about.
    QCOMPARE(camera->supportedDrivers(), drivers);
    // Neither the camera's own protocol nor an unknown one filters the list.
    QCOMPARE(camera->supportedDrivers(QStringLiteral("usb")), drivers);
    QCOMPARE(camera->supportedDrivers(QStringLiteral("nothing")), drivers);
    QCOMPARE(camera->property("supportedDrivers").toStringList(), drivers);
}

void tst_Camera::playerLists_data()
{
    QTest::addColumn<QString>("udi");
    QTest::addColumn<QStringList>("protocols");
    QTest::addColumn<QStringList>("drivers");

    // After the split, the blank in " mtp" stays and the empty items keep their places, the last
    // one included, so the driver list has four items rather than two.
    QTest::newRow("ends trimmed, blank after a comma kept, empty items kept")
            << fakeUdi("player_blanks")
            << QStringList{QStringLiteral("storage"), QStringLiteral(" mtp")}
            << QStringList{QStringLiteral("usb"), QString(), QStringLiteral("ifuse"), QString()};
    // Here both lists hold one empty item, as splitting an empty string gives. The camera's driver
    // list is empty in the same case.
    QTest::newRow("absent keys: one empty item each")
            << fakeUdi("player_bare") << QStringList{QString()} << QStringList{QString()};
}

void tst_Camera::playerLists()
{
    QFETCH(QString, udi);
    QFETCH(QStringList, protocols);
    QFETCH(QStringList, drivers);

    PortableMediaPlayer *player = Device(udi).as<PortableMediaPlayer>();
    QVERIFY(player);
    QCOMPARE(player->supportedProtocols(), protocols);
    QCOMPARE(player->property("supportedProtocols").toStringList(), protocols);
    QCOMPARE(player->supportedDrivers(), drivers);
    QCOMPARE(player->supportedDrivers(QStringLiteral("mtp")), drivers);
    QCOMPARE(player->property("supportedDrivers").toStringList(), drivers);
}

void tst_Camera::driverHandleIsInvalid()
{
    Camera *camera = Device(fakeUdi("camera_gphoto")).as<Camera>();
    PortableMediaPlayer *player = Device(fakeUdi("player_blanks")).as<PortableMediaPlayer>();
    // Both facades are asked for the camera's driver, the player's driver and a null name, so a
    // supported name makes no difference to the answer.
    for (const QString &driver : {QStringLiteral("gphoto"), QStringLiteral("usb"), QString()}) {
        QVERIFY(!camera->driverHandle(driver).isValid());
        QVERIFY(!player->driverHandle(driver).isValid());
    }
}

void tst_Camera::driversPropertyPassesNullProtocol_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("className");

    QTest::newRow("camera") << int(DeviceInterface::Camera) << QByteArray("Corvane::Camera");
    QTest::newRow("media player") << int(DeviceInterface::PortableMediaPlayer)
                                  << QByteArray("Corvane::PortableMediaPlayer");
}

// A property read has no argument to pass on, so the facade must supply a protocol itself. The
// recording backend shows which one it is, for both facades that have the property.
void tst_Camera::driversPropertyPassesNullProtocol()
{
    QFETCH(int, type);
    QFETCH(QByteArray, className);

    // The facade owns the backend object it wraps.
    auto *backend = new RecordingBackend;
    // The raw backend pointer stays usable below because the facade lives until the end of the
    // test.
    QScopedPointer<DeviceInterface> facade(
            DevicePrivate::createFacade(DeviceInterface::Type(type), backend));
    QVERIFY(facade);
    QCOMPARE(facade->metaObject()->className(), className);
    QCOMPARE(facade->property("supportedDrivers").toStringList(),
             QStringList{QStringLiteral("driver")});
    // Exactly one entry shows that one property read makes one backend call. isNull() is stricter
    // than isEmpty() here: an empty but non-null string would fail.
    QCOMPARE(backend->protocols.size(), 1);
    QVERIFY(backend->protocols.constFirst().isNull());
}

void tst_Camera::familiesDoNotCross()
{
    auto *cameraDevice =
            qobject_cast<Backends::Fake::FakeDevice *>(backendDeviceOf(fakeUdi("camera_gphoto")));
    auto *playerDevice =
            qobject_cast<Backends::Fake::FakeDevice *>(backendDeviceOf(fakeUdi("player_blanks")));
    // A QPointer turns null when its object is deleted. That is how the checks after the refused
    // wrapping can tell that createFacade() did not delete what it was given.
    QPointer<QObject> camera = cameraDevice->makeInterface(DeviceInterface::Camera);
    QPointer<QObject> player = playerDevice->makeInterface(DeviceInterface::PortableMediaPlayer);
    QVERIFY(qobject_cast<FakeCamera *>(camera.data()));
    QVERIFY(qobject_cast<FakePortableMediaPlayer *>(player.data()));

    // Each fake object answers its own interface id only.
    QVERIFY(!camera->qt_metacast(qobject_interface_iid<Ifaces::PortableMediaPlayer *>()));
    QVERIFY(!player->qt_metacast(qobject_interface_iid<Ifaces::Camera *>()));

    // Wrapping one in the other family's facade is refused, and the object is left alone.
    QCOMPARE(DevicePrivate::createFacade(DeviceInterface::PortableMediaPlayer, camera), nullptr);
    QCOMPARE(DevicePrivate::createFacade(DeviceInterface::Camera, player), nullptr);
    QVERIFY(camera);
    QVERIFY(player);

    // Through the device handle: a device of one family has no facade of the other.
    QCOMPARE(Device(fakeUdi("camera_gphoto")).as<PortableMediaPlayer>(), nullptr);
    QCOMPARE(Device(fakeUdi("player_blanks")).as<Camera>(), nullptr);
}

void tst_Camera::absentKeysAreAdded_data()
{
    QTest::addColumn<QString>("udi");
    QTest::addColumn<QStringList>("keys");

    QTest::newRow("camera") << fakeUdi("camera_bare")
                            << QStringList{QStringLiteral("accessMethod"),
                                           QStringLiteral("gphotoSupport")};
    QTest::newRow("media player") << fakeUdi("player_bare")
                                  << QStringList{QStringLiteral("supportedProtocols"),
                                                 QStringLiteral("supportedDrivers")};
}

// Reading a missing key leaves a trace: the key then exists in the device's properties with an
// invalid value. The test compares the properties before and after the two getters ran.
void tst_Camera::absentKeysAreAdded()
{
    QFETCH(QString, udi);
    QFETCH(QStringList, keys);

    Device device(udi);
    // This snapshot has to be taken before the first getter call, because that call is what adds
    // the keys.
    const QMap<QString, QVariant> before = device.as<GenericInterface>()->allProperties();
    for (const QString &key : keys)
        QVERIFY2(!before.contains(key), qPrintable(key));

    // Both families answer the same getters; read them through whichever the device offers.
    DeviceInterface *facade = device.isDeviceInterface(DeviceInterface::Camera)
            ? device.asDeviceInterface(DeviceInterface::Camera)
            : device.asDeviceInterface(DeviceInterface::PortableMediaPlayer);
    QVERIFY(facade);
    // The results are dropped on purpose; the reads matter for what they add to the device.
    facade->property("supportedProtocols");
    facade->property("supportedDrivers");

    const QMap<QString, QVariant> after = device.as<GenericInterface>()->allProperties();
    for (const QString &key : keys) {
        // value() gives an invalid QVariant for an absent key as well, so only contains() proves
        // that the key was added.
        QVERIFY2(after.contains(key), qPrintable(key));
        QVERIFY(!after.value(key).isValid());
    }
}

void tst_Camera::defaultsWhenBackendGone()
{
    Camera *camera = Device(fakeUdi("camera_gphoto")).as<Camera>();
    PortableMediaPlayer *player = Device(fakeUdi("player_blanks")).as<PortableMediaPlayer>();
    // Both lists are non-empty first, so the empty ones below can only come from the loss of the
    // backend object.
    QVERIFY(!camera->supportedProtocols().isEmpty());
    QVERIFY(!player->supportedProtocols().isEmpty());

    // The fake interface object is a child of the backend device and is deleted behind the
    // facade's back. The facade pointers stay valid and must answer with defaults instead of
    // reaching for the dead object.
    delete backendDeviceOf(fakeUdi("camera_gphoto"))->findChild<FakeCamera *>();
    delete backendDeviceOf(fakeUdi("player_blanks"))->findChild<FakePortableMediaPlayer *>();

    QVERIFY(!camera->isValid());
    QVERIFY(camera->supportedProtocols().isEmpty());
    QVERIFY(camera->supportedDrivers().isEmpty());
    QVERIFY(camera->supportedDrivers(QStringLiteral("usb")).isEmpty());
    QVERIFY(!camera->driverHandle(QStringLiteral("gphoto")).isValid());
    QVERIFY(camera->property("supportedDrivers").toStringList().isEmpty());

    QVERIFY(!player->isValid());
    QVERIFY(player->supportedProtocols().isEmpty());
    QVERIFY(player->supportedDrivers().isEmpty());
    QVERIFY(!player->driverHandle(QStringLiteral("usb")).isValid());
    QVERIFY(player->property("supportedProtocols").toStringList().isEmpty());
}

CORVANE_TEST(tst_Camera)
#include "tst_camera.moc"
