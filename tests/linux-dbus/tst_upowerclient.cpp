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

// Drives a real UPowerClient against a mock UPower service on the bus. A typical test sets up the
// mock with blocking calls, attaches its signal spies before calling start(), lets the event loop
// run inside a QTRY_ macro, and then compares the signal counts with the client's stored devices.
// The order matters: a spy attached after start() could miss the signals that the test counts.
class TestUPowerClient : public QObject
{
    Q_OBJECT

    MockBus &bus = sharedMockBus();

    // The caller picks the mock's method, since charging and discharging batteries are added by
    // different ones with the same four arguments. The result is the new device's object path, the
    // key under which the client lists the device and gives out its properties.
    QString addBattery(const QString &method, const QString &name, double percent, qlonglong time)
    {
        // QtDBus derives the D-Bus signature from the C++ types, so the time has to stay a
        // qlonglong to go out as a 64-bit integer and the percentage a double.
        const QDBusMessage reply = bus.mockCall(UPower, UPowerRoot, method,
                                                { name, QStringLiteral("Mock Battery"), percent, time });
        return reply.arguments().value(0).toString();
    }

    // Replaces a method of one of the mock's objects by Python code (dbusmock's AddMethod).
    void replaceMethod(const QString &path, const QString &interface, const QString &method,
                       const QString &in, const QString &out, const QString &code)
    {
        // Here in and out are D-Bus signatures, and the code leaves its answer in a variable named
        // ret. An out signature other than the real one makes the service send a well-formed reply
        // of the wrong type, which two of the tests rely on.
        const QDBusMessage reply = bus.mockCall(UPower, path, QStringLiteral("AddMethod"),
                                                { interface, method, in, out, code });
        QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
    }

    // Takes the list by value, so the caller's list keeps its order. It lets a test compare which
    // devices are present without depending on the order in which they were listed.
    static QStringList sorted(QStringList list)
    {
        list.sort();
        return list;
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and each data row, so every case begins with a
    // newly started mock that has no battery.
    void init()
    {
        // An empty string from startMock() means success; otherwise it is the text shown with the
        // failure.
        const QString error = bus.startMock(UPower, QStringLiteral("upower"));
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    // Also runs after a test that has stopped the mock itself, so stopMock() has to accept a mock
    // that is no longer running.
    void cleanup() { bus.stopMock(UPower); }

    void inactiveUntilTheServiceComes()
    {
        // Undoes the start made by init(), so that the client begins with no owner for the name.
        bus.stopMock(UPower);
        UPowerClient client;
        QSignalSpy active(&client, &UPowerClient::activeChanged);
        client.start();
        // The first reading is over once the bus has said that nobody owns the name.
        QTRY_VERIFY(client.isReady());
        // The client starts out inactive, so finding no service is no change and must not be
        // signalled.
        QCOMPARE(active.count(), 0);
        QVERIFY(!client.isActive());
        QVERIFY(client.devices().isEmpty());

        // start() is not called again: the same client has to notice the name's new owner by
        // itself.
        QVERIFY(bus.startMock(UPower, QStringLiteral("upower")).isEmpty());
        QTRY_COMPARE(active.count(), 1);
        QVERIFY(client.isActive());
    }

    void slowFirstListingAskedAgain()
    {
        // The service holds its name but answers nothing until its listing has timed out.
        addBattery(QStringLiteral("AddDischargingBattery"), QStringLiteral("battery_BAT0"), 60.0,
                   3600);
        // Unlike a stopped mock, a suspended one still owns the name, so the client has a service
        // to ask and only the missing answer can end its first reading.
        bus.suspendMock(UPower, true);
        UPowerClient client;
        QSignalSpy active(&client, &UPowerClient::activeChanged);
        client.start();
        // The first picture is over without the service once its listing has timed out.
        QTRY_VERIFY_WITH_TIMEOUT(client.isReady(), 20000);
        // Being ready says only that the first reading has ended; a listing that timed out leaves
        // the client ready but inactive.
        QVERIFY(!client.isActive());
        QVERIFY(client.devices().isEmpty());
        // The name's owner has not changed, so no ownership signal prompts the client; it has to
        // recover through its own repeated listing, for which the next line allows 15 seconds.
        bus.suspendMock(UPower, false);
        QTRY_COMPARE_WITH_TIMEOUT(active.count(), 1, 15000);
        // The battery was added before the client existed, so no signal told the client of it and
        // it must come from a listing.
        QCOMPARE(client.devices().size(), 1);
    }

    void wrongReplyTypeLeavesItInactive()
    {
        addBattery(QStringLiteral("AddDischargingBattery"), QStringLiteral("battery_BAT0"), 60.0,
                   3600);
        // Declares the answer as a single string where the listing is otherwise an array of object
        // paths. The call then succeeds on the bus, and the client has to reject it by its type
        // instead of by an error.
        const QDBusMessage replaced = bus.mockCall(
                UPower, UPowerRoot, QStringLiteral("AddMethod"),
                { QStringLiteral("org.freedesktop.UPower"), QStringLiteral("EnumerateDevices"),
                  QString(), QStringLiteral("s"), QStringLiteral("ret = 'battery_BAT0'") });
        QCOMPARE(replaced.type(), QDBusMessage::ReplyMessage);
        UPowerClient client;
        QSignalSpy active(&client, &UPowerClient::activeChanged);
        client.start();
        // Waiting for the end of the reading gives the zero count below its meaning; before the
        // answer came it would hold for any client.
        QTRY_VERIFY(client.isReady());
        QCOMPARE(active.count(), 0);
        QVERIFY(client.devices().isEmpty());
    }

    void enumeratesAndFollowsDevices()
    {
        // A battery and a mains supply are both in place before the start, so the first reading
        // should find two devices of different kinds.
        const QString bat0 = addBattery(QStringLiteral("AddDischargingBattery"),
                                        QStringLiteral("battery_BAT0"), 60.0, 3600);
        bus.mockCall(UPower, UPowerRoot, QStringLiteral("AddAC"),
                     { QStringLiteral("line_power_AC"), QStringLiteral("Mains") });

        UPowerClient client;
        QSignalSpy active(&client, &UPowerClient::activeChanged);
        QSignalSpy added(&client, &UPowerClient::deviceAdded);
        QSignalSpy removed(&client, &UPowerClient::deviceRemoved);
        client.start();
        QTRY_COMPARE(active.count(), 1);
        QVERIFY(client.isActive());
        QCOMPARE(client.devices().size(), 2);
        QCOMPARE(client.properties(bat0).value(QStringLiteral("Percentage")).toDouble(), 60.0);
        // The last argument of addBattery() comes back as TimeToEmpty for a discharging battery,
        // here 3600.
        QCOMPARE(client.properties(bat0).value(QStringLiteral("TimeToEmpty")).toLongLong(), 3600);
        // The devices of the first reading are not announced one by one.
        QCOMPARE(added.count(), 0);

        const QString mouse = addBattery(QStringLiteral("AddChargingBattery"),
                                         QStringLiteral("mouse_0"), 20.0, 600);
        // Once the first reading is over, a new device is announced, and its properties can
        // already be read when the signal has arrived.
        QTRY_COMPARE(added.count(), 1);
        QCOMPARE(added.at(0).at(0).toString(), mouse);
        QCOMPARE(client.properties(mouse).value(QStringLiteral("State")).toUInt(), 1u);

        // The path is wrapped in a QDBusObjectPath because a plain QString would be sent as a
        // D-Bus string, not as an object path.
        bus.mockCall(UPower, UPowerRoot, QStringLiteral("RemoveDevice"),
                     { QVariant::fromValue(QDBusObjectPath(mouse)) });
        QTRY_COMPARE(removed.count(), 1);
        QCOMPARE(removed.at(0).at(0).toString(), mouse);
        // Two devices at the start, plus the mouse, minus the mouse, gives two again.
        QCOMPARE(client.devices().size(), 2);
        QCOMPARE(added.count(), 1);
    }

    // The service adds a device as the client starts: in its first picture, whether the signal
    // comes before the listing's answer (a listing taken before the device came) or while
    // the client's thread is busy and the answers to its first calls wait in its queue.
    void deviceAddedAtStart_data()
    {
        QTest::addColumn<bool>("listedBefore");
        QTest::newRow("signal before the listing's answer") << true;
        QTest::newRow("client busy as the service answers") << false;
    }

    // Both rows must end alike: the mouse belongs to the first picture, appears once in the list
    // and is not announced by deviceAdded.
    void deviceAddedAtStart()
    {
        QFETCH(bool, listedBefore);
        const QString bat0 = addBattery(QStringLiteral("AddDischargingBattery"),
                                        QStringLiteral("battery_BAT0"), 60.0, 3600);
        // Written out beforehand because in the first row the mock adds the mouse by itself, so no
        // reply hands the path to the test. The second row checks that it matches the path the
        // mock returns.
        const QString mouse = QStringLiteral("/org/freedesktop/UPower/devices/mouse_0");
        if (listedBefore) {
            // The answer is computed before the mouse is added, so it names only battery_BAT0,
            // while the signal for the mouse leaves before the reply does. A client that simply
            // took over the listing would lose the mouse. The check on objects keeps a repeated
            // listing from adding it twice.
            replaceMethod(UPowerRoot, QStringLiteral("org.freedesktop.UPower"),
                          QStringLiteral("EnumerateDevices"), QString(), QStringLiteral("ao"),
                          QStringLiteral("ret = [k for k in objects.keys() if '/devices/' in k "
                                         "and not k.endswith('/DisplayDevice')]\n"
                                         "if '%1' not in objects:\n"
                                         "    self.AddChargingBattery('mouse_0', 'Mouse', 20.0, 600)")
                                  .arg(mouse));
        }
        UPowerClient client;
        QSignalSpy active(&client, &UPowerClient::activeChanged);
        QSignalSpy added(&client, &UPowerClient::deviceAdded);
        client.start();
        // A blocking call: the client's thread handles no event until the service has added
        // the device.
        if (!listedBefore)
            QCOMPARE(addBattery(QStringLiteral("AddChargingBattery"), QStringLiteral("mouse_0"),
                                20.0, 600), mouse);
        QTRY_COMPARE(active.count(), 1);
        // A device known from both the listing and a signal would show up twice here if the client
        // did not merge the two.
        QCOMPARE(sorted(client.devices()), sorted({ bat0, mouse }));
        QCOMPARE(client.properties(mouse).value(QStringLiteral("Percentage")).toDouble(), 20.0);
        QCOMPARE(added.count(), 0);
    }

    // Signals that come while a device is read, before the answer: a removal wins over the
    // answer, a change is laid over it (the service took the answer before the change). The
    // device is read in the first reading or as it is added later.
    void signalsDuringARead_data()
    {
        QTest::addColumn<bool>("atStart");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("kept");
        // Copies the properties before anything changes, so the answer still says 60.0 although
        // the signal sent ahead of it says 41.5. The client gets the newer value first and the
        // older one last.
        const QString answer = QStringLiteral("ret = dict(self.props[args[0]])\n");
        const QString change = answer
                + QStringLiteral("self.Set('org.freedesktop.UPower.Device', 'Percentage', "
                                 "dbus.Double(41.5))");
        // The device is gone from the service by the time its properties arrive, so an answer
        // taken at face value would bring it back.
        const QString removal = answer
                + QStringLiteral("objects['/org/freedesktop/UPower'].RemoveDevice(self.path)");
        QTest::newRow("change during the first reading") << true << change << true;
        QTest::newRow("change during a later read") << false << change << true;
        QTest::newRow("removal during the first reading") << true << removal << false;
        QTest::newRow("removal during a later read") << false << removal << false;
    }

    // Gives the mouse a GetAll that sends a signal before its own answer, then checks what the
    // client has kept. Only the mouse is altered; battery_BAT0 answers normally and must be there
    // in every row.
    void signalsDuringARead()
    {
        QFETCH(bool, atStart);
        QFETCH(QString, code);
        QFETCH(bool, kept);
        const QString bat0 = addBattery(QStringLiteral("AddDischargingBattery"),
                                        QStringLiteral("battery_BAT0"), 60.0, 3600);
        UPowerClient client;
        QSignalSpy active(&client, &UPowerClient::activeChanged);
        QSignalSpy added(&client, &UPowerClient::deviceAdded);
        QSignalSpy removed(&client, &UPowerClient::deviceRemoved);
        QSignalSpy changed(&client, &UPowerClient::propertiesChanged);
        // Shared by both cases: called before start() the mouse is part of the first reading,
        // called afterwards it is read because of its added signal.
        const auto addMouse = [&] {
            // Both calls block, so the client asks for the device's properties only once the
            // service answers them with the code.
            const QString path = addBattery(QStringLiteral("AddDischargingBattery"),
                                            QStringLiteral("mouse_0"), 60.0, 1200);
            replaceMethod(path, QStringLiteral("org.freedesktop.DBus.Properties"),
                          QStringLiteral("GetAll"), QStringLiteral("s"), QStringLiteral("a{sv}"),
                          code);
            return path;
        };
        QString mouse;
        if (atStart)
            mouse = addMouse();
        client.start();
        QTRY_COMPARE(active.count(), 1);
        if (!atStart) {
            mouse = addMouse();
            // Read after the mouse, so its answer comes after the mouse's.
            const QString last = addBattery(QStringLiteral("AddDischargingBattery"),
                                            QStringLiteral("keyboard_0"), 80.0, 7200);
            // The mouse's absence can't be waited for directly, since it also holds before its
            // answer has come. The keyboard's arrival marks the point from which the mouse's
            // outcome is settled.
            QTRY_VERIFY(client.devices().contains(last));
            // A kept mouse and the keyboard make two announcements; with the mouse removed, only
            // the keyboard is announced.
            QCOMPARE(added.count(), kept ? 2 : 1);
        }
        QCOMPARE(client.devices().contains(mouse), kept);
        QCOMPARE(client.devices().contains(bat0), true);
        if (kept) {
            QCOMPARE(client.properties(mouse).value(QStringLiteral("Percentage")).toDouble(),
                     41.5);
            // The change carried only the percentage. The time still being 1200 shows that it was
            // laid over the full answer and did not replace it.
            QCOMPARE(client.properties(mouse).value(QStringLiteral("TimeToEmpty")).toLongLong(),
                     1200);
        }
        // A device removed before it was ever announced must vanish silently, without a
        // deviceRemoved that listeners could not match to anything.
        QCOMPARE(removed.count(), 0);
        // A change that arrives during the read is part of the device's first known state, so it
        // is not reported separately.
        QCOMPARE(changed.count(), 0);
    }

    // Ready once the first reading is over, whatever its outcome, and only then; the devices
    // read are there by the time it says so.
    void readyAfterTheFirstReading_data()
    {
        QTest::addColumn<QString>("service");
        QTest::addColumn<bool>("active");
        QTest::newRow("devices read") << "battery" << true;
        QTest::newRow("service absent") << "absent" << false;
        QTest::newRow("listing of the wrong type") << "wrong type" << false;
        QTest::newRow("no bus") << "no bus" << false;
    }

    // Each row arranges a different outcome of the first reading, then checks both the signals and
    // their order.
    void readyAfterTheFirstReading()
    {
        QFETCH(QString, service);
        QFETCH(bool, active);
        QString battery;
        if (service == QLatin1String("battery")) {
            battery = addBattery(QStringLiteral("AddDischargingBattery"),
                                 QStringLiteral("battery_BAT0"), 60.0, 3600);
        } else if (service == QLatin1String("absent")) {
            bus.stopMock(UPower);
        } else if (service == QLatin1String("wrong type")) {
            replaceMethod(UPowerRoot, QStringLiteral("org.freedesktop.UPower"),
                          QStringLiteral("EnumerateDevices"), QString(), QStringLiteral("s"),
                          QStringLiteral("ret = 'battery_BAT0'"));
        }
        // Nothing listens at this address, so the result is a connection object that is not
        // connected. It is made in each row but used only in the last.
        const QDBusConnection noBus = QDBusConnection::connectToBus(
                QStringLiteral("unix:path=/nonexistent/corvane-tests"), QStringLiteral("no bus"));
        UPowerClient client(service == QLatin1String("no bus") ? noBus
                                                               : QDBusConnection::systemBus());
        QStringList events;
        // One list fed by both signals records their relative order, which separate spies would
        // not show.
        connect(&client, &UPowerClient::activeChanged, this,
                [&](bool on) { events.append(on ? QStringLiteral("active") : QStringLiteral("inactive")); });
        // Counts the devices at the moment of the signal, so "ready with 1" proves that the
        // battery was stored before ready was emitted.
        connect(&client, &UPowerClient::ready, this, [&] {
            events.append(QStringLiteral("ready with %1").arg(client.devices().size()));
        });
        client.start();
        // Without a bus there is nothing to wait for, and start() itself ends the reading. In the
        // other rows the client can't be ready yet, because the event loop has not run since the
        // call.
        QCOMPARE(client.isReady(), service == QLatin1String("no bus"));
        // An inactive outcome gives the ready event alone: no "inactive" entry is expected,
        // because the client never was active.
        const QStringList expected = active
                ? QStringList{ QStringLiteral("active"), QStringLiteral("ready with 1") }
                : QStringList{ QStringLiteral("ready with 0") };
        QTRY_COMPARE(events, expected);
        QVERIFY(client.isReady());
        QCOMPARE(client.isActive(), active);
        if (active)
            QCOMPARE(client.devices(), QStringList{ battery });
        // Frees the connection name, under which the next row makes its own connection.
        QDBusConnection::disconnectFromBus(QStringLiteral("no bus"));
    }

    void propertyChanges()
    {
        const QString bat0 = addBattery(QStringLiteral("AddDischargingBattery"),
                                        QStringLiteral("battery_BAT0"), 60.0, 3600);
        UPowerClient client;
        QSignalSpy active(&client, &UPowerClient::activeChanged);
        client.start();
        QTRY_COMPARE(active.count(), 1);
        // Attached after the client has become active, so it counts only changes made after the
        // first reading.
        QSignalSpy changed(&client, &UPowerClient::propertiesChanged);
        bus.mockCall(UPower, UPowerRoot, QStringLiteral("SetDeviceProperties"),
                     { QVariant::fromValue(QDBusObjectPath(bat0)),
                       QVariantMap{ { QStringLiteral("Percentage"), 41.5 } } });
        QTRY_COMPARE(changed.count(), 1);
        // The signal carries the device's path and a map of the changed values; the check further
        // down makes sure the client's stored copy was updated too.
        QCOMPARE(changed.at(0).at(0).toString(), bat0);
        QCOMPARE(changed.at(0).at(1).toMap().value(QStringLiteral("Percentage")).toDouble(), 41.5);
        QCOMPARE(client.properties(bat0).value(QStringLiteral("Percentage")).toDouble(), 41.5);
        // Gives a duplicate signal time to arrive; the wait above ends at the first one and would
        // not notice it.
        QTest::qWait(20);
        QCOMPARE(changed.count(), 1);
    }

    // Sends a forged change and a forged removal from another peer, and expects the client to go
    // by the sender as well as by path and interface.
    void otherPeersAreNotHeard()
    {
        const QString bat0 = addBattery(QStringLiteral("AddDischargingBattery"),
                                        QStringLiteral("battery_BAT0"), 60.0, 3600);
        UPowerClient client;
        QSignalSpy active(&client, &UPowerClient::activeChanged);
        client.start();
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
        // The value tells the signals apart: had the foreign one been taken, the first change
        // would carry 1.0 instead of 59.0.
        QCOMPARE(changed.at(0).at(1).toMap().value(QStringLiteral("Percentage")).toDouble(), 59.0);
        QCOMPARE(removed.count(), 0);
        QCOMPARE(added.count(), 0);
        // The foreign removal named this device, so its presence shows that the signal had no
        // effect on the list.
        QCOMPARE(client.devices(), QStringList{ bat0 });
    }

    // Follows one client through three changes of activity: active, inactive as the service stops,
    // active again with the next one.
    void serviceLeavesAndReturns()
    {
        addBattery(QStringLiteral("AddDischargingBattery"), QStringLiteral("battery_BAT0"), 60.0,
                   3600);
        UPowerClient client;
        QSignalSpy active(&client, &UPowerClient::activeChanged);
        client.start();
        QTRY_COMPARE(active.count(), 1);
        bus.stopMock(UPower);
        QTRY_COMPARE(active.count(), 2);
        QCOMPARE(active.at(1).at(0).toBool(), false);
        // Devices of a service that has left are dropped, so no outdated readings stay behind.
        QVERIFY(client.devices().isEmpty());

        // The restarted mock knows nothing of the earlier battery.
        QVERIFY(bus.startMock(UPower, QStringLiteral("upower")).isEmpty());
        QTRY_COMPARE(active.count(), 3);
        QCOMPARE(active.at(2).at(0).toBool(), true);
        // Active with an empty list is a valid state: activity depends on the service answering,
        // not on there being a device.
        QVERIFY(client.devices().isEmpty()); // the new service has no battery yet
    }

    // The two pending states are not treated alike: 5 maps to NoCharge, but 6 counts as
    // Discharging. A number beyond the listed states, such as 99, falls back to NoCharge instead
    // of being passed through.
    void chargeStates_data()
    {
        QTest::addColumn<uint>("state");
        QTest::addColumn<Battery::ChargeState>("expected");
        QTest::newRow("unknown") << 0u << Battery::NoCharge;
        QTest::newRow("charging") << 1u << Battery::Charging;
        QTest::newRow("discharging") << 2u << Battery::Discharging;
        QTest::newRow("empty") << 3u << Battery::NoCharge;
        QTest::newRow("fully charged") << 4u << Battery::FullyCharged;
        QTest::newRow("pending charge") << 5u << Battery::NoCharge;
        QTest::newRow("pending discharge") << 6u << Battery::Discharging;
        QTest::newRow("out of range") << 99u << Battery::NoCharge;
    }

    // The conversion is static and needs no client, so the rows check it directly on the numbers.
    void chargeStates()
    {
        QFETCH(uint, state);
        QFETCH(Battery::ChargeState, expected);
        QCOMPARE(UPowerClient::chargeState(state), expected);
    }
};

// The class uses Q_OBJECT inside a source file, so the moc output has to be included below, after
// the full definition.
CORVANE_TEST(TestUPowerClient)

#include "tst_upowerclient.moc"
