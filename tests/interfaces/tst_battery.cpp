// SPDX-License-Identifier: MIT
// The battery facade with the fake battery behind it: getters and their defaults, the
// charge percentage, the name tables of the machine file, and the change signals.
#include "backends/fake/fakebattery.h"
#include "backends/fake/fakedevice.h"
#include "device_p.h"
#include "devicemanager_p.h"

#include "../common/backendobjects.h"
#include "../common/testmachine.h"
#include "../common/testregistry.h"

#include <Corvane/Device>
#include <Corvane/GenericInterface>
#include <Corvane/Battery>

#include <QtCore/QMetaProperty>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <limits>

using namespace Corvane;
using Corvane::Backends::Fake::FakeBattery;
using Corvane::Backends::Fake::FakeDevice;

namespace {

// The fake battery behind the battery facade of udi; the facade must exist already.
FakeBattery *fakeBatteryOf(const QString &udi)
{
    // Relies on the fake battery being in the object tree of its fake device, where findChild()
    // looks for it. Null comes back when there is no such device or no battery below it.
    FakeDevice *device = fakeDeviceOf(udi);
    return device ? device->findChild<FakeBattery *>() : nullptr;
}

// Starts at propertyOffset(), so properties inherited from base classes, such as QObject's
// objectName, are left out. The names come in order of declaration.
QStringList propertyNames(const QMetaObject &metaObject)
{
    QStringList names;
    for (int i = metaObject.propertyOffset(); i < metaObject.propertyCount(); ++i)
        names.append(QString::fromLatin1(metaObject.property(i).name()));
    return names;
}

} // namespace

// Drives the battery from both ends: tests write to the fake device or call setters on the fake
// battery, then read the result through the public Battery facade and its signals. Tests that need
// known values use battery_full, and those that set single keys themselves start from
// battery_bare. A facade is obtained before fakeBatteryOf() is called, since that helper finds
// nothing otherwise.
class tst_Battery : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();

    void getters_data();
    void getters();
    void enumPropertiesHaveKeys();
    void chargePercent_data();
    void chargePercent();
    void namedValues_data();
    void namedValues();

    void setChargeLevelStoresThenAnnounces();
    void setChargeState_data();
    void setChargeState();
    void brokenDeviceStillAnnounces();
    void notifySignalsShowNewValues();
};

void tst_Battery::init()
{
    // Registered before the machine is chosen, so that the parse message is already expected
    // whenever it is printed.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("Parsing fake")));
    useMachine(QStringLiteral("battery-keys.xml"));
    // A failure in init() keeps QtTest from running the test function, so a machine that did not
    // load shows up here rather than as odd values later.
    QVERIFY(Device(fakeUdi("computer")).isValid());
}

void tst_Battery::getters_data()
{
    QTest::addColumn<QString>("udi");
    QTest::addColumn<bool>("removeBackend");
    QTest::addColumn<QVariantMap>("expected");

    // Values need their exact types, because getters() compares meta types too: a plain int 5400
    // for timeToEmpty would fail against a qlonglong. The key set matters as well, as it must
    // equal the property list of Battery.
    const QVariantMap everyKey{
        {"present", true},
        {"type", QVariant::fromValue(Battery::PrimaryBattery)},
        {"chargePercent", 50},
        {"capacity", 87},
        {"rechargeable", true},
        {"powerSupply", true},
        {"chargeState", QVariant::fromValue(Battery::Discharging)},
        {"timeToEmpty", qlonglong(5400)},
        {"timeToFull", qlonglong(3600)},
        {"energy", 40.5},
        {"energyFull", 81.0},
        {"energyFullDesign", 93.25},
        {"energyRate", 12.5},
        {"voltage", 11.1},
        {"temperature", 31.5},
        {"technology", QVariant::fromValue(Battery::LithiumPolymer)},
        {"serial", QStringLiteral("BAT-0042")},
        {"remainingTime", qlonglong(4800)},
    };
    // The fake reads absent keys as zeros: these are not the facade's defaults.
    const QVariantMap noKeys{
        {"present", false},
        {"type", QVariant::fromValue(Battery::UnknownBattery)},
        {"chargePercent", 0},
        {"capacity", 0},
        {"rechargeable", false},
        {"powerSupply", false},
        {"chargeState", QVariant::fromValue(Battery::NoCharge)},
        {"timeToEmpty", qlonglong(0)},
        {"timeToFull", qlonglong(0)},
        {"energy", 0.0},
        {"energyFull", 0.0},
        {"energyFullDesign", 0.0},
        {"energyRate", 0.0},
        {"voltage", 0.0},
        {"temperature", 0.0},
        {"technology", QVariant::fromValue(Battery::UnknownTechnology)},
        {"serial", QString()},
        {"remainingTime", qlonglong(0)},
    };
    // Without a backend the facade falls back on its own defaults. They match the fake's zeros
    // except for these three entries, which insert() overwrites in the copy.
    QVariantMap backendGone = noKeys;
    backendGone.insert(QStringLiteral("capacity"), 100);
    backendGone.insert(QStringLiteral("powerSupply"), true);
    backendGone.insert(QStringLiteral("remainingTime"), qlonglong(-1));

    QTest::newRow("every key") << fakeUdi("battery_full") << false << everyKey;
    QTest::newRow("no keys") << fakeUdi("battery_bare") << false << noKeys;
    // Uses the full battery on purpose: a value kept from the machine file, such as capacity 87,
    // would differ from the default of 100 and be noticed.
    QTest::newRow("backend gone") << fakeUdi("battery_full") << true << backendGone;
}

// Reads every property through the meta-object, as predicates do; each READ accessor is the
// getter, so this checks getters and property names at once.
void tst_Battery::getters()
{
    QFETCH(QString, udi);
    QFETCH(bool, removeBackend);
    QFETCH(QVariantMap, expected);

    Device device(udi);
    Battery *battery = device.as<Battery>();
    QVERIFY(battery);
    QVERIFY(battery->isValid());
    // Deletes the backend object under a living facade. The facade must turn invalid yet stay
    // usable, and the device must go on handing out the same one.
    if (removeBackend) {
        delete fakeBatteryOf(udi);
        QVERIFY(!battery->isValid());
        QCOMPARE(device.as<Battery>(), battery);
    }

    // QVariantMap returns its keys in ascending order, so the names are sorted to match. A
    // property added to Battery or removed from it fails here until both tables in getters_data()
    // are adapted.
    QStringList names = propertyNames(Battery::staticMetaObject);
    names.sort();
    QCOMPARE(names, expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const QVariant value = battery->property(it.key().toLatin1().constData());
        // Types are compared first because QVariant's equality converts between numeric types and
        // would let an int pass for a qlonglong.
        QVERIFY2(value.metaType() == it.value().metaType(), qPrintable(it.key()));
        QVERIFY2(value == it.value(),
                 qPrintable(it.key() + QLatin1String(": ") + value.toString()));
    }

    // The getters themselves, for the three defaults that differ from the fake's zeros.
    QCOMPARE(battery->capacity(), expected.value(QStringLiteral("capacity")).toInt());
    QCOMPARE(battery->isPowerSupply(), expected.value(QStringLiteral("powerSupply")).toBool());
    QCOMPARE(battery->remainingTime(),
             expected.value(QStringLiteral("remainingTime")).toLongLong());
}

// Checks that the enum properties can be used by name: each must report its qualified enum type
// and turn its value into the right key text, which fails if an enum is not known to the
// meta-object system.
void tst_Battery::enumPropertiesHaveKeys()
{
    Device device(fakeUdi("battery_full"));
    const Battery *battery = device.as<Battery>();
    QVERIFY(battery);

    const struct {
        const char *property;
        const char *typeName;
        const char *key;
    } cases[] = {
        {"type", "Corvane::Battery::BatteryType", "PrimaryBattery"},
        {"chargeState", "Corvane::Battery::ChargeState", "Discharging"},
        {"technology", "Corvane::Battery::Technology", "LithiumPolymer"},
    };
    QCOMPARE(battery->metaObject()->className(), "Corvane::Battery");
    for (const auto &entry : cases) {
        const QMetaProperty property = metaProperty(battery, entry.property);
        QVERIFY(property.isEnumType());
        const QVariant value = property.read(battery);
        QCOMPARE(value.metaType().name(), entry.typeName);
        QCOMPARE(property.enumerator().valueToKey(value.toInt()), entry.key);
    }
}

// Rows give the two levels as text, as a machine file would, and the expected result of current *
// 100 / full.
void tst_Battery::chargePercent_data()
{
    // Null text leaves the key out.
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("full");
    QTest::addColumn<int>("percent");

    const int intMax = std::numeric_limits<int>::max();
    const int intMin = std::numeric_limits<int>::min();
    QTest::newRow("half") << "40" << "80" << 50;
    // 79 * 100 / 80 is 98.75, and the fraction is dropped.
    QTest::newRow("truncated, not rounded") << "79" << "80" << 98;
    // A full level of zero or below, or none at all, gives 0 instead of a division.
    QTest::newRow("full level 0") << "40" << "0" << 0;
    QTest::newRow("full level negative") << "40" << "-80" << 0;
    QTest::newRow("full level absent") << "40" << QString() << 0;
    QTest::newRow("both absent") << QString() << QString() << 0;
    // The result is not capped at 100: 100 * 100 / 80 is 125.
    QTest::newRow("above the last full level") << "100" << "80" << 125;
    // -7900 / 80 is -98.75; dropping the fraction gives -98, where rounding down would give -99.
    QTest::newRow("negative level truncates toward zero") << "-79" << "80" << -98;
    // 99999999999 does not fit an int, so the full level becomes 0 and the row ends like "full
    // level 0".
    QTest::newRow("full level out of int range reads as 0") << "40" << "99999999999" << 0;
    // Levels whose product with 100 leaves 32 bits are computed in 64 bits.
    QTest::newRow("product beyond 32 bits") << "30000000" << "60000000" << 50;
    // The product 214748364700 needs 64 bits, but dividing it by 100 lands exactly on the largest
    // int, so nothing is clamped.
    QTest::newRow("largest level, exact quotient") << "2147483647" << "100" << intMax;
    // Here the quotient itself is 214748364700, which a plain cast to int would mangle; the result
    // must stop at the limit. The next row does the same at the lower end.
    QTest::newRow("quotient above int saturates") << "2147483647" << "1" << intMax;
    QTest::newRow("quotient below int saturates") << "-2147483648" << "1" << intMin;
}

void tst_Battery::chargePercent()
{
    QFETCH(QString, current);
    QFETCH(QString, full);
    QFETCH(int, percent);

    // The bare battery has neither level key, so a null column really tests an absent key.
    const QString udi = fakeUdi("battery_bare");
    Device device(udi);
    const Battery *battery = device.as<Battery>();
    QVERIFY(battery);
    // The levels are set after the facade was made, so the getter has to look them up when called
    // and not when the facade is created.
    FakeDevice *fake = fakeDeviceOf(udi);
    if (!current.isNull())
        QVERIFY(fake->setProperty(QStringLiteral("currentLevel"), current));
    if (!full.isNull())
        QVERIFY(fake->setProperty(QStringLiteral("lastFullLevel"), full));
    QCOMPARE(battery->chargePercent(), percent);
}

// Each row writes one text under one key of the machine file and gives the number that the
// matching facade property must then show.
void tst_Battery::namedValues_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");

    const auto type = [](const char *name, const char *text, Battery::BatteryType value) {
        QTest::addRow("batteryType %s", name) << "batteryType" << text << int(value);
    };
    type("pda", "pda", Battery::PdaBattery);
    type("ups", "ups", Battery::UpsBattery);
    type("primary", "primary", Battery::PrimaryBattery);
    type("mouse", "mouse", Battery::MouseBattery);
    type("keyboard", "keyboard", Battery::KeyboardBattery);
    type("keyboard_mouse", "keyboard_mouse", Battery::KeyboardMouseBattery);
    type("camera", "camera", Battery::CameraBattery);
    type("gaminginput", "gaminginput", Battery::GamingInputBattery);
    type("bluetooth", "bluetooth", Battery::BluetoothBattery);
    type("tablet", "tablet", Battery::TabletBattery);
    // Names match exactly: a different case, a leading blank, an unlisted word or empty text all
    // give UnknownBattery, not an approximate match.
    type("capital letter", "Primary", Battery::UnknownBattery);
    type("no name for phones", "phone", Battery::UnknownBattery);
    type("blank around the name", " ups", Battery::UnknownBattery);
    type("empty", "", Battery::UnknownBattery);

    const auto state = [](const char *name, const char *text, Battery::ChargeState value) {
        QTest::addRow("chargeState %s", name) << "chargeState" << text << int(value);
    };
    state("charging", "charging", Battery::Charging);
    state("discharging", "discharging", Battery::Discharging);
    state("fullyCharged", "fullyCharged", Battery::FullyCharged);
    state("noCharge", "noCharge", Battery::NoCharge);
    // NoCharge doubles as the answer for text that is not recognised, so reading it back does not
    // prove that "noCharge" was stored.
    state("capital letter", "Charging", Battery::NoCharge);
    state("lower case", "fullycharged", Battery::NoCharge);

    // Technology is given as a number, not as a name, so a word such as "LithiumIon" ends as
    // UnknownTechnology.
    QTest::newRow("technology 1") << "technology" << "1" << int(Battery::LithiumIon);
    QTest::newRow("technology 6") << "technology" << "6" << int(Battery::NickelMetalHydride);
    QTest::newRow("technology not a number") << "technology" << "LithiumIon"
                                             << int(Battery::UnknownTechnology);
    // Numbers are not checked against the enum: 99 comes through unchanged.
    QTest::newRow("technology without a key") << "technology" << "99" << 99;
}

void tst_Battery::namedValues()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(int, value);

    const QString udi = fakeUdi("battery_bare");
    Device device(udi);
    const Battery *battery = device.as<Battery>();
    QVERIFY(battery);
    QVERIFY(fakeDeviceOf(udi)->setProperty(key, text));
    // The key batteryType appears on the facade as the property "type"; the other two keys have
    // the same name on both sides.
    const QByteArray property = key == QLatin1String("batteryType") ? QByteArray("type")
                                                                       : key.toLatin1();
    QCOMPARE(battery->property(property.constData()).toInt(), value);
}

// Both signals write into one list, so the comparison checks their order as well as their content:
// first the changed key, then the percentage.
void tst_Battery::setChargeLevelStoresThenAnnounces()
{
    const QString udi = fakeUdi("battery_full");
    Device device(udi);
    Battery *battery = device.as<Battery>();
    GenericInterface *generic = device.as<GenericInterface>();
    QVERIFY(battery && generic);

    QStringList events;
    connect(generic, &GenericInterface::propertyChanged, this,
            [&events](const QMap<QString, int> &changes) {
                for (auto it = changes.cbegin(); it != changes.cend(); ++it)
                    events.append(QStringLiteral("changed %1 %2").arg(it.key()).arg(it.value()));
            });
    connect(battery, &Battery::chargePercentChanged, this,
            [&events, battery](int value, const QString &sender) {
                // Calls the getter from inside the handler, which shows that the new level is
                // already stored when the signal arrives. Announcing before storing would give
                // "reads 50" here.
                events.append(QStringLiteral("percent %1 %2 reads %3")
                                      .arg(value)
                                      .arg(sender)
                                      .arg(battery->chargePercent()));
            });

    // The last full level of battery_full is 80, so a level of 20 makes 20 * 100 / 80 = 25
    // percent.
    fakeBatteryOf(udi)->setChargeLevel(20);
    QCOMPARE(events,
             QStringList({QStringLiteral("changed currentLevel %1")
                                  .arg(GenericInterface::PropertyModified),
                          QStringLiteral("percent 25 %1 reads 25").arg(udi)}));
    const QVariant stored = generic->property(QStringLiteral("currentLevel"));
    // The type is checked apart from the value because toInt() would also accept the text "20".
    QCOMPARE(stored.metaType(), QMetaType::fromType<int>());
    QCOMPARE(stored.toInt(), 20);
}

// The columns are the number passed to the setter, the text that must end up under the chargeState
// key, and the state the getter makes of that text. No row uses Discharging, as battery_full
// starts with it and nothing would visibly change.
void tst_Battery::setChargeState_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("readBack");

    QTest::newRow("Charging") << int(Battery::Charging) << "charging" << int(Battery::Charging);
    QTest::newRow("FullyCharged") << int(Battery::FullyCharged) << "fullyCharged"
                                  << int(Battery::FullyCharged);
    QTest::newRow("NoCharge") << int(Battery::NoCharge) << "noCharge" << int(Battery::NoCharge);
    // A number outside the enum is stored as empty text, which in turn reads back as NoCharge.
    QTest::newRow("no such state") << 7 << "" << int(Battery::NoCharge);
    QTest::newRow("negative") << -1 << "" << int(Battery::NoCharge);
}

void tst_Battery::setChargeState()
{
    QFETCH(int, state);
    QFETCH(QString, stored);
    QFETCH(int, readBack);

    const QString udi = fakeUdi("battery_full");
    Device device(udi);
    Battery *battery = device.as<Battery>();
    QVERIFY(battery);
    // The signal can be connected to with or without the udi. The string form picks one signature
    // exactly, so each spy watches one of them and a single change must reach both once.
    QSignalSpy withUdi(battery, SIGNAL(chargeStateChanged(int,QString)));
    QSignalSpy withoutUdi(battery, SIGNAL(chargeStateChanged(int)));

    // Through the meta-object by name, as code holding the fake object would call it.
    QVERIFY(QMetaObject::invokeMethod(fakeBatteryOf(udi), "setChargeState",
                                      Q_ARG(Corvane::Battery::ChargeState,
                                            Battery::ChargeState(state))));
    QCOMPARE(withUdi.count(), 1);
    // The signal carries the number as it was passed in: for 7 the listeners get 7, although the
    // getter then answers NoCharge.
    QCOMPARE(withUdi.at(0), QVariantList({state, udi}));
    QCOMPARE(withoutUdi.count(), 1);
    QCOMPARE(withoutUdi.at(0), QVariantList{QVariant(state)});

    const QVariant text = device.as<GenericInterface>()->property(QStringLiteral("chargeState"));
    QCOMPARE(text.metaType(), QMetaType::fromType<QString>());
    QCOMPARE(text.toString(), stored);
    QCOMPARE(int(battery->chargeState()), readBack);
}

// A broken device refuses to store, but the setters still emit. The two signals then differ, as
// one carries the argument and the other a value read back from the device.
void tst_Battery::brokenDeviceStillAnnounces()
{
    const QString udi = fakeUdi("battery_full");
    Device device(udi);
    Battery *battery = device.as<Battery>();
    QVERIFY(battery);
    QSignalSpy state(battery, SIGNAL(chargeStateChanged(int,QString)));
    QSignalSpy percent(battery, &Battery::chargePercentChanged);

    // Broken before the setters run, so neither the state nor the level reaches the stored
    // properties.
    fakeDeviceOf(udi)->setBroken(true);
    FakeBattery *fake = fakeBatteryOf(udi);
    fake->setChargeState(Battery::Charging);
    fake->setChargeLevel(20);

    QCOMPARE(state.count(), 1);
    // The announced state is the argument, Charging, while the getter below still finds the stored
    // Discharging.
    QCOMPARE(state.at(0), QVariantList({int(Battery::Charging), udi}));
    QCOMPARE(battery->chargeState(), Battery::Discharging);
    // The level was not stored: the announced percentage is the unchanged one.
    QCOMPARE(percent.count(), 1);
    // Had the percentage been worked out from the argument, it would be 25 here.
    QCOMPARE(percent.at(0), QVariantList({50, udi}));
    QCOMPARE(battery->chargePercent(), 50);
}

// Follows the route of a property binding: takes the notify signal from the meta-object, then
// reads the property through it once the signal has fired.
void tst_Battery::notifySignalsShowNewValues()
{
    const QString udi = fakeUdi("battery_full");
    Device device(udi);
    Battery *battery = device.as<Battery>();
    QVERIFY(battery);
    const QMetaProperty percent = metaProperty(battery, "chargePercent");
    const QMetaProperty state = metaProperty(battery, "chargeState");
    // With two signatures to choose from, the property must name the one that carries the udi.
    QCOMPARE(state.notifySignal().methodSignature(),
             QByteArray("chargeStateChanged(int,QString)"));
    // A constant property tells bindings that they need not watch it, so having a notify signal as
    // well would contradict that.
    for (const char *constant : {"type", "rechargeable", "technology", "serial"}) {
        const QMetaProperty property = metaProperty(battery, constant);
        QVERIFY2(property.isConstant() && !property.hasNotifySignal(), constant);
    }

    QSignalSpy percentChanged(battery, percent.notifySignal());
    QSignalSpy stateChanged(battery, state.notifySignal());
    FakeBattery *fake = fakeBatteryOf(udi);
    // 60 * 100 / 80 gives the 75 read below.
    fake->setChargeLevel(60);
    QCOMPARE(percentChanged.count(), 1);
    QCOMPARE(percent.read(battery).toInt(), 75);
    fake->setChargeState(Battery::Charging);
    QCOMPARE(stateChanged.count(), 1);
    QCOMPARE(state.read(battery).value<Battery::ChargeState>(), Battery::Charging);
    // Still one: a change of state must not announce the percentage again.
    QCOMPARE(percentChanged.count(), 1);
}

CORVANE_TEST(tst_Battery)
#include "tst_battery.moc"
