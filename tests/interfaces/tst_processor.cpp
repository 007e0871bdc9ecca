// SPDX-License-Identifier: MIT
// The processor facade over the fake processor: the instruction-set list, the scalar keys,
// the flag type and the facade's defaults once the backend object is gone.
#include "backends/fake/fakeprocessor.h"
#include "devicemanager_p.h"
#include "device_p.h"

#include "../common/testmachine.h"
#include "../common/testregistry.h"

#include <Corvane/Device>
#include <Corvane/DeviceNotifier>
#include <Corvane/GenericInterface>
#include <Corvane/Processor>

#include <QtCore/QMetaEnum>
#include <QtCore/QMetaProperty>
#include <QtTest/QTest>

using namespace Corvane;
using Corvane::Backends::Fake::FakeProcessor;

namespace {

// The Device handle is a temporary, so the returned facade outlives it. The pointer belongs to the
// device and callers do not delete it.
Processor *processorOf(const char *name)
{
    return Device(fakeUdi(name)).as<Processor>();
}

} // namespace

// Instruction sets are checked as numbers, as single flags and as a registered type, and the
// scalar keys through getter and property. init runs again before each row, so the functions that
// change a device do not affect the next one.
class tst_Processor : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();

    void instructionSets_data();
    void instructionSets();
    void sharedFlagValue();
    void scalarKeys_data();
    void scalarKeys();
    void maxSpeedProperty_data();
    void maxSpeedProperty();
    void flagTypeIsRegistered();
    void absentKeysAreAdded();
    void defaultsWhenBackendGone();
};

void tst_Processor::init()
{
    useMachine(QStringLiteral("processors.xml"));
    // Has to precede the statement that may print the message. An announced message that never
    // comes fails the row as well.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("Parsing fake")));
    DeviceNotifier::instance();
}

void tst_Processor::instructionSets_data()
{
    QTest::addColumn<QString>("udi");
    QTest::addColumn<int>("sets");

    // The bits of the three names add up to 7. IntelSse2 is 4, and the other two make up the
    // remaining 3.
    QTest::newRow("mmx,sse,sse2") << fakeUdi("cpu_clean") << 7;
    // Names are compared with their blanks, so only the two names written without any beside them
    // count.
    QTest::newRow("blanks around a name spoil it")
            << fakeUdi("cpu_blanks") << int(Processor::IntelMmx | Processor::IntelSse3);
    QTest::newRow("upper case and unlisted names add nothing") << fakeUdi("cpu_unknown_names") << 0;
    // 0x7f covers the seven lowest bits. The flags 128 and 256 checked in sharedFlagValue lie
    // outside it, so no stored name leads to them.
    QTest::newRow("every name") << fakeUdi("cpu_every_name") << 0x7f;
    QTest::newRow("absent key") << fakeUdi("cpu_bare") << 0;
}

void tst_Processor::instructionSets()
{
    QFETCH(QString, udi);
    QFETCH(int, sets);

    Processor *cpu = Device(udi).as<Processor>();
    QVERIFY(cpu);
    QCOMPARE(int(cpu->instructionSets()), sets);
}

void tst_Processor::sharedFlagValue()
{
    const Processor::InstructionSets sets = processorOf("cpu_sse4")->instructionSets();
    QVERIFY(sets.testFlag(Processor::IntelMmx));
    QVERIFY(sets.testFlag(Processor::IntelSse4));
    // IntelSse4 and IntelSse41 are two names for the bit 16, so a processor that has one always
    // reports the other.
    QVERIFY(sets.testFlag(Processor::IntelSse41));
    QVERIFY(!sets.testFlag(Processor::IntelSsse3));
    QVERIFY(!sets.testFlag(Processor::IntelSse42));

    // The two bits beyond the power-of-two run, and the key shared by two names.
    const QMetaEnum meta = QMetaEnum::fromType<Processor::InstructionSets>();
    QVERIFY(meta.isFlag());
    // keyCount counts names and not values, so the two names of the bit 16 count twice.
    QCOMPARE(meta.keyCount(), 11);
    QCOMPARE(meta.keyToValue("IntelSsse3"), 128);
    QCOMPARE(meta.keyToValue("IntelSse42"), 256);
    QCOMPARE(meta.keyToValue("IntelSse41"), 16);
    // Bits combine by or: 4 for IntelSse2 and 16 for IntelSse4 give 20.
    QCOMPARE(meta.keysToValue("IntelSse2|IntelSse4"), 20);
}

void tst_Processor::scalarKeys_data()
{
    QTest::addColumn<QString>("udi");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("maxSpeed");
    QTest::addColumn<bool>("canChangeFrequency");

    QTest::newRow("plain values") << fakeUdi("cpu_clean") << 1 << 2400 << true;
    // Blanks around a number are tolerated, in contrast to those around an instruction-set name.
    QTest::newRow("blanks around a number, text false") << fakeUdi("cpu_blanks") << 3 << 0 << false;
    // A text that is no number gives 0, while a negative speed is passed on as it is. A boolean is
    // false for the text "false" but true for "no", which is just another non-empty word.
    QTest::newRow("not numbers, text no is true") << fakeUdi("cpu_not_numbers") << 0 << -1 << true;
    // A number with a hexadecimal prefix is not understood, and one beyond 32 bits is not cut down
    // to its low bits. Both give 0.
    QTest::newRow("hexadecimal, beyond 32 bits") << fakeUdi("cpu_too_fast") << 0 << 0 << false;
    QTest::newRow("absent keys") << fakeUdi("cpu_bare") << 0 << 0 << false;
}

void tst_Processor::scalarKeys()
{
    QFETCH(QString, udi);
    QFETCH(int, number);
    QFETCH(int, maxSpeed);
    QFETCH(bool, canChangeFrequency);

    Processor *cpu = Device(udi).as<Processor>();
    QVERIFY(cpu);
    QCOMPARE(cpu->number(), number);
    QCOMPARE(cpu->maxSpeed(), maxSpeed);
    QCOMPARE(cpu->canChangeFrequency(), canChangeFrequency);
}

void tst_Processor::maxSpeedProperty_data()
{
    QTest::addColumn<QString>("udi");
    QTest::addColumn<qulonglong>("speed");

    QTest::newRow("2400") << fakeUdi("cpu_clean") << Q_UINT64_C(2400);
    // The int -1 is widened with its sign to 64 bits, and read as unsigned that sets every bit.
    QTest::newRow("-1 as two's complement") << fakeUdi("cpu_not_numbers")
                                            << Q_UINT64_C(0xffffffffffffffff);
}

void tst_Processor::maxSpeedProperty()
{
    QFETCH(QString, udi);
    QFETCH(qulonglong, speed);

    Processor *cpu = Device(udi).as<Processor>();
    const QMetaProperty property =
            cpu->metaObject()->property(cpu->metaObject()->indexOfProperty("maxSpeed"));
    // An unknown property name has the index -1, which yields an invalid property, so a renamed
    // property is caught here.
    QVERIFY(property.isValid());
    const QVariant value = property.read(cpu);
    // The property is wider than the int the getter is compared with in scalarKeys, so its type is
    // checked separately from its value.
    QCOMPARE(value.metaType(), QMetaType::fromType<qulonglong>());
    QCOMPARE(value.toULongLong(), speed);
}

void tst_Processor::flagTypeIsRegistered()
{
    // Qt names a flag type after its QFlags template; the class-qualified name is registered
    // beside it as soon as the type's id is first asked for.
    Processor *cpu = processorOf("cpu_clean");
    const QVariant value = cpu->property("instructionSets");
    QCOMPARE(value.metaType(), QMetaType::fromType<Processor::InstructionSets>());
    QCOMPARE(QMetaType::fromName("Corvane::Processor::InstructionSets"),
             QMetaType::fromType<Processor::InstructionSets>());
    // The single flag's type is an ordinary enumeration and reports its qualified name without the
    // detour through QFlags.
    QCOMPARE(QMetaType::fromType<Processor::InstructionSet>().name(),
             "Corvane::Processor::InstructionSet");
    QCOMPARE(value.value<Processor::InstructionSets>(),
             Processor::IntelMmx | Processor::IntelSse | Processor::IntelSse2);
}

void tst_Processor::absentKeysAreAdded()
{
    Device device(fakeUdi("cpu_bare"));
    const QStringList keys = {QStringLiteral("number"), QStringLiteral("maxSpeed"),
                              QStringLiteral("canChangeFrequency"),
                              QStringLiteral("instructionSets")};
    // Taken before any getter runs, to prove that the keys are not there from the start.
    const QMap<QString, QVariant> before = device.as<GenericInterface>()->allProperties();
    for (const QString &key : keys)
        QVERIFY2(!before.contains(key), qPrintable(key));

    Processor *cpu = device.as<Processor>();
    // Each getter is called once for its side effect on the device, one per entry in keys.
    cpu->number();
    cpu->maxSpeed();
    cpu->canChangeFrequency();
    cpu->instructionSets();

    const QMap<QString, QVariant> after = device.as<GenericInterface>()->allProperties();
    for (const QString &key : keys) {
        QVERIFY2(after.contains(key), qPrintable(key));
        // An added key carries an invalid value, so it is present in the map without having data.
        QVERIFY(!after.value(key).isValid());
    }
}

void tst_Processor::defaultsWhenBackendGone()
{
    Processor *cpu = processorOf("cpu_clean");
    // 2400 is not the fallback value, which makes the later 0 meaningful. The call also uses the
    // fake processor once before it is deleted.
    QCOMPARE(cpu->maxSpeed(), 2400);

    QObject *backendDevice =
            DeviceManagerPrivate::self()->privateForUdi(fakeUdi("cpu_clean"))->backendObject();
    // The device object stays and only its processor part goes, so the facade loses its backend
    // while the udi still resolves.
    delete backendDevice->findChild<FakeProcessor *>();

    QVERIFY(!cpu->isValid());
    QCOMPARE(cpu->number(), 0);
    // These are the same values that a processor with absent keys reports in scalarKeys and
    // instructionSets. Only isValid tells the two cases apart.
    QCOMPARE(cpu->maxSpeed(), 0);
    QCOMPARE(cpu->canChangeFrequency(), false);
    QCOMPARE(cpu->instructionSets(), Processor::InstructionSets(Processor::NoExtensions));
    QCOMPARE(cpu->property("maxSpeed").toULongLong(), Q_UINT64_C(0));
}

CORVANE_TEST(tst_Processor)
#include "tst_processor.moc"
