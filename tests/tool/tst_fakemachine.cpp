// SPDX-License-Identifier: MIT
// The control API as an application's test uses it: the application holds facades and the
// notifier, and the test drives the machine through FakeMachine alone.
#include "../common/testmachine.h"
#include "../common/testregistry.h"

#include <Corvane/Device>
#include <Corvane/DeviceNotifier>
#include <Corvane/FakeMachine>
#include <Corvane/Battery>
#include <Corvane/StorageAccess>

#include <QtCore/QPointer>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using namespace Corvane;

namespace {

// What an application keeps: its facades, and a record of what it was told.
class PowerApplet : public QObject
{
    Q_OBJECT
public:
    // The notifier is shared and outlives an applet, which lives for one test, so `this` is passed
    // as context and Qt drops the connections when the applet goes. Facades are fetched last,
    // through watch().
    PowerApplet()
    {
        connect(DeviceNotifier::instance(), &DeviceNotifier::deviceAdded, this,
                [this](const QString &udi) { events.append(QStringLiteral("added ") + udi); });
        connect(DeviceNotifier::instance(), &DeviceNotifier::deviceRemoved, this,
                [this](const QString &udi) { events.append(QStringLiteral("removed ") + udi); });
        watch();
    }

    // Fetches the facades the machine has now and records their changes. Call it again after a
    // replug, as a destroyed facade takes its connections with it. A facade that still lives keeps
    // the earlier connections too, so its changes would then be recorded twice.
    void watch()
    {
        battery = Device(fakeUdi("battery")).as<Battery>();
        access = Device(fakeUdi("volume")).as<StorageAccess>();
        // A device that is not plugged in may give no facade, and connecting to a null sender
        // would only print a warning.
        if (battery) {
            connect(battery, &Battery::chargePercentChanged, this,
                    [this](int value, const QString &udi) {
                        events.append(QStringLiteral("charge %1 %2").arg(value).arg(udi));
                    });
            // The signal is overloaded, so qOverload picks the form that carries the udi. The
            // state arrives as a plain int and is recorded as a number.
            connect(battery, qOverload<int, const QString &>(&Battery::chargeStateChanged), this,
                    [this](int state, const QString &udi) {
                        events.append(QStringLiteral("state %1 %2").arg(state).arg(udi));
                    });
        }
        if (access) {
            connect(access, &StorageAccess::accessibilityChanged, this,
                    [this](bool accessible, const QString &udi) {
                        events.append(QStringLiteral("accessible %1 %2")
                                              .arg(accessible ? "true" : "false", udi));
                    });
        }
    }

    // QPointer turns null when the facade is destroyed, which is how the tests see that an unplug
    // took the facade away.
    QPointer<Battery> battery;
    QPointer<StorageAccess> access;
    // Entries are in order of arrival. Tests clear the list before a step to compare that step's
    // events alone.
    QStringList events;
};

} // namespace

// Every test, and every row of refusals(), starts from the machine that init() sets up, so changes
// made by one are not meant to reach the next.
class tst_FakeMachine : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanupTestCase();

    void applicationHearsTheMachine();
    void replugGivesNewFacades();
    void refusals_data();
    void refusals();
    void inactiveWithoutMachine();
};

void tst_FakeMachine::init()
{
    // Must come before the machine is loaded, since Qt Test matches only messages printed after
    // this call. It is also a check: if the message never appears, the test fails.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("Parsing fake"));
    useMachine(QStringLiteral("battery-and-volume.xml"));
    DeviceNotifier::instance();
}

void tst_FakeMachine::cleanupTestCase()
{
    useMachine(QString());
}

void tst_FakeMachine::applicationHearsTheMachine()
{
    // Built after init() has chosen the machine, because the constructor already looks for the
    // battery and the volume.
    PowerApplet applet;
    QVERIFY(applet.battery);
    QVERIFY(applet.access);
    QVERIFY(FakeMachine::isActive());
    QCOMPARE(FakeMachine::machineFile(), testData(QStringLiteral("battery-and-volume.xml")));

    const QString battery = fakeUdi("battery");
    const QString volume = fakeUdi("volume");
    // The level is not the percentage: a level of 20 is heard as 25 percent, and the other test
    // gets 75 from 60 and 100 from 80, all of which fit a full level of 80.
    QVERIFY(FakeMachine::setChargeLevel(battery, 20));
    QVERIFY(FakeMachine::setChargeState(battery, Battery::Charging));
    QVERIFY(FakeMachine::setProperty(volume, QStringLiteral("isMounted"), true));
    // Taking the key away counts as not mounted, so it gives an "accessible false" event just as
    // setting it to false would be expected to.
    QVERIFY(FakeMachine::removeProperty(volume, QStringLiteral("isMounted")));
    // No event loop runs between the controls and this comparison, so each signal must be
    // delivered before its control returns. Comparing the whole list also proves the order and
    // that nothing extra was sent.
    QCOMPARE(applet.events,
             QStringList({QStringLiteral("charge 25 ") + battery,
                          QStringLiteral("state 1 ") + battery,
                          QStringLiteral("accessible true ") + volume,
                          QStringLiteral("accessible false ") + volume}));
    QCOMPARE(applet.battery->chargePercent(), 25);
    QCOMPARE(applet.battery->chargeState(), Battery::Charging);

    applet.events.clear();
    QVERIFY(FakeMachine::unplug(volume));
    // Unplugging a volume is heard as one removal, with no accessibility change beside it.
    QCOMPARE(applet.events, QStringList(QStringLiteral("removed ") + volume));
    QVERIFY(!applet.access);
    QVERIFY(!Device(volume).isValid());
    QVERIFY(FakeMachine::plug(volume));
    // The list was not cleared after the unplug, so both events are expected. The applet does not
    // call watch() here, and its access pointer stays null.
    QCOMPARE(applet.events,
             QStringList({QStringLiteral("removed ") + volume, QStringLiteral("added ") + volume}));
    QVERIFY(Device(volume).isValid());
}

void tst_FakeMachine::replugGivesNewFacades()
{
    // After a replug the application fetches new facades; the controls reach those, and the
    // values changed before the unplug come back with the device.
    PowerApplet applet;
    const QString battery = fakeUdi("battery");
    // 60 * 100 / 80 = 75, the percentage expected again once the battery is back.
    QVERIFY(FakeMachine::setChargeLevel(battery, 60));
    QVERIFY(FakeMachine::unplug(battery));
    QVERIFY(!applet.battery);
    QVERIFY(FakeMachine::plug(battery));
    applet.watch();
    QVERIFY(applet.battery);
    QCOMPARE(applet.battery->chargePercent(), 75);

    // Drops the first charge change, the removal and the addition, leaving only what the new
    // facade reports.
    applet.events.clear();
    QVERIFY(FakeMachine::setChargeLevel(battery, 80));
    QCOMPARE(applet.events, QStringList(QStringLiteral("charge 100 ") + battery));
}

// The first word of an operation names the call that must be refused; the words after it name the
// setup that refusals() does first. "set unplugged" thus unplugs the device and then tries to set
// a property.
void tst_FakeMachine::refusals_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("udi");

    const QString unknown = fakeUdi("nothing");
    const QString computer = fakeUdi("computer");
    QTest::newRow("plug of an unknown udi") << "plug" << unknown;
    QTest::newRow("plug of a plugged device") << "plug" << computer;
    QTest::newRow("unplug of an unknown udi") << "unplug" << unknown;
    QTest::newRow("set on an unknown udi") << "set" << unknown;
    QTest::newRow("set on an unplugged device") << "set unplugged" << computer;
    QTest::newRow("remove of an absent key") << "remove" << computer;
    QTest::newRow("set on a broken device") << "set broken" << computer;
    QTest::newRow("second lock") << "lock twice" << computer;
    QTest::newRow("unlock when not locked") << "unlock" << computer;
    QTest::newRow("break of an unknown udi") << "break" << unknown;
    QTest::newRow("condition on an unknown udi") << "condition" << unknown;
    QTest::newRow("charge level without a battery") << "charge-level" << computer;
    QTest::newRow("charge state without a battery") << "charge-state" << computer;
    QTest::newRow("charge level of an unplugged battery") << "charge-level unplugged"
                                                           << fakeUdi("battery");
}

// Prepares the device if the row asks for it, makes the one call, and expects false. The setup
// steps are verified themselves, so a row cannot pass because its preparation failed.
void tst_FakeMachine::refusals()
{
    QFETCH(QString, operation);
    QFETCH(QString, udi);

    QSignalSpy added(DeviceNotifier::instance(), &DeviceNotifier::deviceAdded);
    // The leading space matters: it matches the setup word in "charge-level unplugged" and not an
    // operation that is itself about unplugging.
    if (operation.endsWith(QLatin1String(" unplugged")))
        QVERIFY(FakeMachine::unplug(udi));
    if (operation == QLatin1String("set broken"))
        QVERIFY(FakeMachine::setBroken(udi, true));
    if (operation == QLatin1String("lock twice"))
        QVERIFY(FakeMachine::lock(udi, QStringLiteral("first")));

    // Keeps the text before the first space: "lock twice" becomes "lock", and "charge-level" stays
    // whole.
    const QString name = operation.section(QLatin1Char(' '), 0, 0);
    // Starts as true so that a row whose name matches no branch below fails instead of passing
    // unnoticed.
    bool result = true;
    if (name == QLatin1String("plug"))
        result = FakeMachine::plug(udi);
    else if (name == QLatin1String("unplug"))
        result = FakeMachine::unplug(udi);
    else if (name == QLatin1String("set"))
        result = FakeMachine::setProperty(udi, QStringLiteral("key"), QStringLiteral("value"));
    else if (name == QLatin1String("remove"))
        result = FakeMachine::removeProperty(udi, QStringLiteral("noSuchKey"));
    else if (name == QLatin1String("lock"))
        result = FakeMachine::lock(udi, QStringLiteral("second"));
    else if (name == QLatin1String("unlock"))
        result = FakeMachine::unlock(udi);
    else if (name == QLatin1String("break"))
        result = FakeMachine::setBroken(udi, true);
    else if (name == QLatin1String("condition"))
        result = FakeMachine::raiseCondition(udi, QStringLiteral("c"), QStringLiteral("r"));
    else if (name == QLatin1String("charge-level"))
        result = FakeMachine::setChargeLevel(udi, 1);
    else if (name == QLatin1String("charge-state"))
        result = FakeMachine::setChargeState(udi, Battery::Charging);
    QVERIFY(!result);
    // A refused call must also stay silent; this matters most for the two plug rows, where a false
    // result could still come with an announcement.
    QCOMPARE(added.count(), 0);
}

void tst_FakeMachine::inactiveWithoutMachine()
{
    // Replaces the machine that init() has just set up.
    useMachine(QString());
    // This battery exists in the file init() used, so the refusals below come from there being no
    // machine and not from a mistyped udi.
    const QString udi = fakeUdi("battery");
    QVERIFY(!FakeMachine::isActive());
    QVERIFY(FakeMachine::machineFile().isEmpty());
    QVERIFY(!FakeMachine::unplug(udi));
    QVERIFY(!FakeMachine::plug(udi));
    QVERIFY(!FakeMachine::setProperty(udi, QStringLiteral("k"), 1));
    QVERIFY(!FakeMachine::lock(udi, QString()));
    QVERIFY(!FakeMachine::setBroken(udi, true));
    QVERIFY(!FakeMachine::setChargeLevel(udi, 1));
}

// The moc output is included below because the Q_OBJECT classes are declared in this source file
// and not in a header.
CORVANE_TEST(tst_FakeMachine)
#include "tst_fakemachine.moc"
