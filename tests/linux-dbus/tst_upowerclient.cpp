// SPDX-License-Identifier: MIT
#include "../common/testregistry.h"
#include "mockbus.h"

#include "backends/linux/upowerclient.h"

#include <QtDBus/QDBusObjectPath>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using Corvane::Battery;
using Corvane::Backends::Linux::UPowerClient;
using namespace MockNames;

// Runs UPowerClient against a mock UPower service on a bus that the tests share. init() starts a
// fresh service before each test and cleanup() stops it, so batteries added through addBattery()
// do not carry over. What a test adds before client.start() belongs to the client's first reading,
// and what it changes later must arrive as signals. Signal spies record what the client announces,
// and waiting for activeChanged marks the point from which its device list can be read.
class TestUPowerClient : public QObject
{
    Q_OBJECT

    MockBus &bus = sharedMockBus();

    // Returns the first argument of the mock's reply as text, which the tests use as the device's
    // object path and as the key for properties(). A reply without arguments gives an empty string
    // and fails nothing here.
    QString addBattery(const QString &method, const QString &name, double percent, qlonglong time)
    {
        const QDBusMessage reply = bus.mockCall(UPower, UPowerRoot, method,
                                                { name, QStringLiteral("Mock Battery"), percent, time });
        return reply.arguments().value(0).toString();
    }

private Q_SLOTS:
    // A failed check here makes Qt Test skip the test function, so no test runs without its
    // service.
    void init()
    {
        const QString error = bus.startMock(UPower, QStringLiteral("upower"));
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    void cleanup() { bus.stopMock(UPower); }

    void inactiveUntilTheServiceComes()
    {
        // init() has already started the service, so it has to go before the client is made.
        bus.stopMock(UPower);
        UPowerClient client;
        QSignalSpy active(&client, &UPowerClient::activeChanged);
        client.start();
        // The absence of a signal cannot be waited for, so the event loop runs for a fixed time in
        // which a wrong one could arrive.
        QTest::qWait(200);
        QCOMPARE(active.count(), 0);
        QVERIFY(!client.isActive());
        QVERIFY(client.devices().isEmpty());

        // The same client, started while the name had no owner, has to notice the service without
        // a second start().
        QVERIFY(bus.startMock(UPower, QStringLiteral("upower")).isEmpty());
        QTRY_COMPARE(active.count(), 1);
        QVERIFY(client.isActive());
    }

    void slowFirstListingAskedAgain()
    {
        // The service holds its name but answers nothing until its listing has timed out.
        addBattery(QStringLiteral("AddDischargingBattery"), QStringLiteral("battery_BAT0"), 60.0,
                   3600);
        // The battery has to be added before this, since a suspended service would not answer the
        // call that adds it.
        bus.suspendMock(UPower, true);
        UPowerClient client;
        QSignalSpy active(&client, &UPowerClient::activeChanged);
        client.start();
        QTest::qWait(11000);
        QVERIFY(!client.isActive());
        bus.suspendMock(UPower, false);
        // Nothing restarts the client here; it has to repeat the listing itself. The 15 seconds
        // are a limit, and the wait ends as soon as the signal is there.
        QTRY_COMPARE_WITH_TIMEOUT(active.count(), 1, 15000);
        QCOMPARE(client.devices().size(), 1);
    }

    void wrongReplyTypeLeavesItInactive()
    {
        addBattery(QStringLiteral("AddDischargingBattery"), QStringLiteral("battery_BAT0"), 60.0,
                   3600);
        // Replaces the listing method by one that takes nothing and returns a single string, where
        // the real one returns an array of object paths.
        const QDBusMessage replaced = bus.mockCall(
                UPower, UPowerRoot, QStringLiteral("AddMethod"),
                { QStringLiteral("org.freedesktop.UPower"), QStringLiteral("EnumerateDevices"),
                  QString(), QStringLiteral("s"), QStringLiteral("ret = 'battery_BAT0'") });
        // Tells a replacement that the mock refused from a client that misread the reply.
        QCOMPARE(replaced.type(), QDBusMessage::ReplyMessage);
        UPowerClient client;
        QSignalSpy active(&client, &UPowerClient::activeChanged);
        client.start();
        QTest::qWait(200);
        // The battery added above does exist, so an empty list shows that the malformed reply was
        // dropped whole.
        QCOMPARE(active.count(), 0);
        QVERIFY(client.devices().isEmpty());
    }

    void enumeratesAndFollowsDevices()
    {
        const QString bat0 = addBattery(QStringLiteral("AddDischargingBattery"),
                                        QStringLiteral("battery_BAT0"), 60.0, 3600);
        bus.mockCall(UPower, UPowerRoot, QStringLiteral("AddAC"),
                     { QStringLiteral("line_power_AC"), QStringLiteral("Mains") });

        UPowerClient client;
        // The spies exist before start(), so that anything announced during the first reading
        // would be counted.
        QSignalSpy active(&client, &UPowerClient::activeChanged);
        QSignalSpy added(&client, &UPowerClient::deviceAdded);
        QSignalSpy removed(&client, &UPowerClient::deviceRemoved);
        client.start();
        QTRY_COMPARE(active.count(), 1);
        QVERIFY(client.isActive());
        QCOMPARE(client.devices().size(), 2);
        QCOMPARE(client.properties(bat0).value(QStringLiteral("Percentage")).toDouble(), 60.0);
        QCOMPARE(client.properties(bat0).value(QStringLiteral("TimeToEmpty")).toLongLong(), 3600);
        // The devices of the first reading are not announced one by one.
        QCOMPARE(added.count(), 0);

        const QString mouse = addBattery(QStringLiteral("AddChargingBattery"),
                                         QStringLiteral("mouse_0"), 20.0, 600);
        QTRY_COMPARE(added.count(), 1);
        QCOMPARE(added.at(0).at(0).toString(), mouse);
        QCOMPARE(client.properties(mouse).value(QStringLiteral("State")).toUInt(), 1u);

        // The path is wrapped as QDBusObjectPath so that it travels with the D-Bus type for object
        // paths; a plain QString would be sent as a string.
        bus.mockCall(UPower, UPowerRoot, QStringLiteral("RemoveDevice"),
                     { QVariant::fromValue(QDBusObjectPath(mouse)) });
        QTRY_COMPARE(removed.count(), 1);
        QCOMPARE(removed.at(0).at(0).toString(), mouse);
        // Two devices from the first reading plus the mouse made three; the battery and the AC
        // adapter are left.
        QCOMPARE(client.devices().size(), 2);
        QCOMPARE(added.count(), 1);
    }

    void propertyChanges()
    {
        const QString bat0 = addBattery(QStringLiteral("AddDischargingBattery"),
                                        QStringLiteral("battery_BAT0"), 60.0, 3600);
        UPowerClient client;
        QSignalSpy active(&client, &UPowerClient::activeChanged);
        client.start();
        QTRY_COMPARE(active.count(), 1);
        // Made only after activation, so that the count covers the change below and nothing from
        // the first reading.
        QSignalSpy changed(&client, &UPowerClient::propertiesChanged);
        bus.mockCall(UPower, UPowerRoot, QStringLiteral("SetDeviceProperties"),
                     { QVariant::fromValue(QDBusObjectPath(bat0)),
                       QVariantMap{ { QStringLiteral("Percentage"), 41.5 } } });
        QTRY_COMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toString(), bat0);
        // The new value must be both in the signal's map and in what the client keeps, which the
        // next check reads.
        QCOMPARE(changed.at(0).at(1).toMap().value(QStringLiteral("Percentage")).toDouble(), 41.5);
        QCOMPARE(client.properties(bat0).value(QStringLiteral("Percentage")).toDouble(), 41.5);
        // Leaves time for a duplicate signal, which the wait for a count of one would have missed.
        QTest::qWait(20);
        QCOMPARE(changed.count(), 1);
    }

    void otherPeersAreNotHeard()
    {
        const QString bat0 = addBattery(QStringLiteral("AddDischargingBattery"),
                                        QStringLiteral("battery_BAT0"), 60.0, 3600);
        UPowerClient client;
        QSignalSpy active(&client, &UPowerClient::activeChanged);
        client.start();
        // The foreign signals must meet an active client that already has a battery to change or
        // to lose.
        QTRY_COMPARE(active.count(), 1);
        QSignalSpy changed(&client, &UPowerClient::propertiesChanged);
        QSignalSpy added(&client, &UPowerClient::deviceAdded);
        QSignalSpy removed(&client, &UPowerClient::deviceRemoved);
        // Any peer can send signals with the service's paths and interfaces.
        bus.emitForeignSignal(bat0, QStringLiteral("org.freedesktop.DBus.Properties"),
                              QStringLiteral("PropertiesChanged"),
                              { QStringLiteral("org.freedesktop.UPower.Device"),
                                QVariantMap{ { QStringLiteral("Percentage"), 1.0 } }, QStringList() });
        bus.emitForeignSignal(UPowerRoot, QStringLiteral("org.freedesktop.UPower"),
                              QStringLiteral("DeviceRemoved"),
                              { QVariant::fromValue(QDBusObjectPath(bat0)) });
        // The service's own change comes after the foreign ones and is the only one heard.
        bus.mockCall(UPower, UPowerRoot, QStringLiteral("SetDeviceProperties"),
                     { QVariant::fromValue(QDBusObjectPath(bat0)),
                       QVariantMap{ { QStringLiteral("Percentage"), 59.0 } } });
        QTRY_COMPARE(changed.count(), 1);
        // The value tells whose change was heard: a foreign signal let through would have put 1.0
        // first.
        QCOMPARE(changed.at(0).at(1).toMap().value(QStringLiteral("Percentage")).toDouble(), 59.0);
        QCOMPARE(removed.count(), 0);
        QCOMPARE(added.count(), 0);
        QCOMPARE(client.devices(), QStringList{ bat0 });
    }

    void serviceLeavesAndReturns()
    {
        addBattery(QStringLiteral("AddDischargingBattery"), QStringLiteral("battery_BAT0"), 60.0,
                   3600);
        UPowerClient client;
        QSignalSpy active(&client, &UPowerClient::activeChanged);
        client.start();
        QTRY_COMPARE(active.count(), 1);
        bus.stopMock(UPower);
        // The count runs over the whole test: 1 for the first activation, 2 for the loss of the
        // service, 3 for its return.
        QTRY_COMPARE(active.count(), 2);
        QCOMPARE(active.at(1).at(0).toBool(), false);
        QVERIFY(client.devices().isEmpty());

        // The mock starts empty, so a battery still listed after this would be left over from the
        // old service.
        QVERIFY(bus.startMock(UPower, QStringLiteral("upower")).isEmpty());
        QTRY_COMPARE(active.count(), 3);
        QCOMPARE(active.at(2).at(0).toBool(), true);
        QVERIFY(client.devices().isEmpty()); // the new service has no battery yet
    }

    void chargeStates_data()
    {
        // The column types must match those named in QFETCH exactly, or the fetch aborts the test.
        QTest::addColumn<uint>("state");
        QTest::addColumn<Battery::ChargeState>("expected");
        QTest::newRow("unknown") << 0u << Battery::NoCharge;
        QTest::newRow("charging") << 1u << Battery::Charging;
        QTest::newRow("discharging") << 2u << Battery::Discharging;
        QTest::newRow("empty") << 3u << Battery::NoCharge;
        QTest::newRow("fully charged") << 4u << Battery::FullyCharged;
        QTest::newRow("pending charge") << 5u << Battery::NoCharge;
        // The two pending states differ: a pending discharge counts as discharging, a pending
        // charge as no charge.
        QTest::newRow("pending discharge") << 6u << Battery::Discharging;
        QTest::newRow("out of range") << 99u << Battery::NoCharge;
    }

    void chargeStates()
    {
        QFETCH(uint, state);
        QFETCH(Battery::ChargeState, expected);
        // The mapping is static and needs no client; a number outside the known states, such as
        // 99, falls back to NoCharge.
        QCOMPARE(UPowerClient::chargeState(state), expected);
    }
};

CORVANE_TEST(TestUPowerClient)

#include "tst_upowerclient.moc"
