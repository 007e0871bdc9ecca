// SPDX-License-Identifier: MIT
// The predicate object model: construction, copies, combination, printing and matching.
#include "device_p.h"
#include "devicemanager_p.h"
#include "messagecatcher.h"
#include "predicatedump.h"
#include "predicate/valueorder_p.h"

#include "../common/testmachine.h"
#include "../common/testregistry.h"
#include "../common/typetable.h"

#include <Corvane/Device>
#include <Corvane/Predicate>

#include <QtTest/QTest>

using namespace Corvane;

namespace {

using Types = QSet<DeviceInterface::Type>;

// Looks up the facade the device already holds for the type. operandsEvaluatedOnlyWhenNeeded reads
// a null result as "no check has touched this facade yet". The private object is dereferenced
// straight away, so the name must belong to a device of the machine in use.
DeviceInterface *cachedFacade(const char *name, DeviceInterface::Type type)
{
    return DeviceManagerPrivate::self()->privateForUdi(fakeUdi(name))->cachedInterface(type);
}

// The last part of the UDI of each device that predicate matches, in the machine's order.
QStringList matchingNames(const Predicate &predicate)
{
    // The order of allDevices() is kept and nothing is sorted here. QCOMPARE on string lists
    // compares the order too, so the expected lists in the data tables have to follow the
    // machine's order, not just hold the right names.
    QStringList names;
    for (const Device &device : Device::allDevices()) {
        if (predicate.matches(device))
            names.append(device.udi().section(QLatin1Char('/'), -1));
    }
    return names;
}

} // namespace

// Qt Test pairs each slot ending in _data with the slot of the same name and runs the latter once
// per row. Rows are built either from Predicate objects or from query text; the text rows also
// exercise fromString. What a predicate holds is checked through dumpPredicate, which shows value
// types, or toString, and what it does through matchingNames. Tests that need other devices load
// their own machine over the one init() set up.
class tst_Predicate : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this by name before each test function, and for data-driven tests before each
    // row, so a row starts from a newly set machine and not from what the previous row left
    // behind.
    void init();

    void defaultPredicate();
    void constructorsByName_data();
    void constructorsByName();
    void toString_data();
    void toString();
    void stringsRoundTrip_data();
    void stringsRoundTrip();
    void combination();
    void copiesAreDeep();
    void moveAndSwap();
    void assignment();
    void matches_data();
    void matches();
    void matchesFacadeProperties_data();
    void matchesFacadeProperties();
    void operandsEvaluatedOnlyWhenNeeded();
    void nonAsciiValues_data();
    void nonAsciiValues();
    void negation();
    void comparisons_data();
    void comparisons();
    void negationCandidates_data();
    void negationCandidates();
    void codePointOrder_data();
    void codePointOrder();
};

void tst_Predicate::init()
{
    useMachine(QStringLiteral("mixed-interfaces.xml"));
    // An expected message that does not arrive fails the test, so each useMachine() needs exactly
    // one such line, placed before the first call that reads the devices.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("Parsing fake")));
    // The result is dropped on purpose: listing the devices makes the fake machine get parsed
    // here, which uses up the message expected above. Without it, tests that never list devices
    // would fail for a missing message.
    Device::allDevices();
}

void tst_Predicate::defaultPredicate()
{
    const Predicate predicate;
    QVERIFY(!predicate.isValid());
    // An invalid predicate has no type of its own. It reports PropertyCheck, as a real property
    // check does, so type() cannot tell the two apart and callers have to ask isValid().
    QCOMPARE(predicate.type(), Predicate::PropertyCheck);
    QCOMPARE(predicate.interfaceType(), DeviceInterface::Unknown);
    QCOMPARE(predicate.comparisonOperator(), Predicate::Equals);
    QVERIFY(predicate.propertyName().isEmpty());
    QVERIFY(!predicate.matchingValue().isValid());
    QVERIFY(predicate.usedTypes().isEmpty());
    QCOMPARE(predicate.toString(), QStringLiteral("False"));
    // Asking a leaf for an operand is allowed and gives an invalid predicate, so code walking a
    // tree can stop at isValid() instead of testing the type first.
    QVERIFY(!predicate.firstOperand().isValid());
    QVERIFY(!predicate.secondOperand().isValid());
    for (const Device &device : Device::allDevices())
        QVERIFY(!predicate.matches(device));
}

void tst_Predicate::constructorsByName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type");
    // The names are matched against enumerators, so even Unknown and Last resolve to a type. The
    // value -1 marks rows whose name resolves to nothing; the test branches on the sign.
    QTest::newRow("Battery") << "Battery" << int(DeviceInterface::Battery);
    QTest::newRow("Unknown") << "Unknown" << int(DeviceInterface::Unknown);
    QTest::newRow("Last") << "Last" << int(DeviceInterface::Last);
    QTest::newRow("wrong case") << "battery" << -1;
    QTest::newRow("not a type") << "NoSuchInterface" << -1;
    QTest::newRow("empty") << "" << -1;
}

void tst_Predicate::constructorsByName()
{
    QFETCH(QString, name);
    QFETCH(int, type);

    // The catcher has to exist before the two constructors run. A name that resolves to no type is
    // an ordinary outcome which must give an invalid predicate without a warning.
    MessageCatcher catcher;
    const Predicate interfaceCheck(name);
    const Predicate propertyCheck(name, "prop", 7, Predicate::Mask);
    QVERIFY(catcher.warnings().isEmpty());

    if (type < 0) {
        QCOMPARE(dumpPredicate(interfaceCheck), QStringLiteral("False"));
        QCOMPARE(dumpPredicate(propertyCheck), QStringLiteral("False"));
        // Nothing of the arguments is kept.
        QVERIFY(propertyCheck.propertyName().isEmpty());
        QVERIFY(!propertyCheck.matchingValue().isValid());
        // Mask was passed in, yet Equals comes back: the operator falls back to the default of an
        // invalid predicate, just like the property name and the value.
        QCOMPARE(propertyCheck.comparisonOperator(), Predicate::Equals);
        return;
    }
    QCOMPARE(interfaceCheck.type(), Predicate::InterfaceCheck);
    QCOMPARE(int(interfaceCheck.interfaceType()), type);
    QCOMPARE(propertyCheck.type(), Predicate::PropertyCheck);
    // The dump differs from toString() in two ways that matter here: it names the value's type, as
    // in int:7, and it writes a single blank before the mask sign.
    QCOMPARE(dumpPredicate(propertyCheck), name + QStringLiteral(".prop & int:7"));
    // For the row Unknown the set holds Unknown itself. That differs from an invalid predicate,
    // whose set is empty.
    QCOMPARE(propertyCheck.usedTypes(), Types{DeviceInterface::Type(type)});
}

void tst_Predicate::toString_data()
{
    QTest::addColumn<Predicate>("predicate");
    QTest::addColumn<QString>("text");

    const Predicate battery(DeviceInterface::Battery);
    const Predicate charge(DeviceInterface::Battery, "chargePercent", 50);
    const Predicate camera(DeviceInterface::Camera);

    QTest::newRow("interface check") << battery << "IS Battery";
    QTest::newRow("int") << charge << "Battery.chargePercent == 50";
    // The doubled blank belongs to the printed form. The parser takes one blank or two, as the
    // mask rows of matchesFacadeProperties_data show.
    QTest::newRow("mask has two blanks")
        << Predicate(DeviceInterface::Processor, "instructionSets", 4, Predicate::Mask)
        << "Processor.instructionSets  & 4";
    QTest::newRow("negative int") << Predicate(DeviceInterface::Block, "x", -3)
                                  << "Block.x == -3";
    QTest::newRow("unsigned") << Predicate(DeviceInterface::Block, "x", QVariant(7u))
                              << "Block.x == 7";
    // This is minus 2 to the power of 40, which does not fit in 32 bits, so a printer that went
    // through int would lose the value.
    QTest::newRow("64 bits") << Predicate(DeviceInterface::Block, "x", QVariant(qlonglong(-1099511627776LL)))
                             << "Block.x == -1099511627776";
    // All 64 bits are set, which is 2 to the power of 64 minus 1. Printed through a signed type
    // the same bits would come out as -1.
    QTest::newRow("unsigned 64 bits")
        << Predicate(DeviceInterface::Block, "x", QVariant(~qulonglong(0)))
        << "Block.x == 18446744073709551615";
    QTest::newRow("bool") << Predicate(DeviceInterface::Block, "x", true) << "Block.x == true";
    QTest::newRow("string") << Predicate(DeviceInterface::StorageVolume, "usage",
                                         QStringLiteral("FileSystem"))
                            << "StorageVolume.usage == 'FileSystem'";
    // Two rules apply at once. The C++ literal holds it's followed by one backslash; printing
    // doubles the quote and doubles the backslash, which gives 'it''s\\' before the C++ escaping
    // of the expected text.
    QTest::newRow("quotes doubled, backslashes escaped")
        << Predicate(DeviceInterface::Block, "x", QStringLiteral("it's\\"))
        << "Block.x == 'it''s\\\\'";
    QTest::newRow("list items quoted alike")
        << Predicate(DeviceInterface::Block, "x", QStringList{"it's", "a\\b"})
        << "Block.x == {'it''s', 'a\\\\b'}";
    QTest::newRow("double is quoted") << Predicate(DeviceInterface::Battery, "x", 3.5)
                                      << "Battery.x == '3.5'";
    // There is no separate word for a missing value: it prints as a pair of quotes with nothing
    // between them, so the text alone does not reveal that the variant was invalid.
    QTest::newRow("invalid value") << Predicate(DeviceInterface::Battery, "x", QVariant())
                                   << "Battery.x == ''";
    QTest::newRow("string list") << Predicate(DeviceInterface::Block, "x", QStringList{"a", "b"})
                                 << "Block.x == {'a', 'b'}";
    // The braces stay even without items, which keeps an empty list distinct from the empty quotes
    // of a missing value.
    QTest::newRow("empty list") << Predicate(DeviceInterface::Block, "x", QStringList())
                                << "Block.x == {}";
    // A type value that has no name still needs something before the dot; it is printed as Unknown
    // instead of leaving a gap.
    QTest::newRow("type without a name") << Predicate(typeValueWithoutName(), "x", 1)
                                         << "Unknown.x == 1";
    // The AND node is kept although one side is invalid, and that side prints as False, the same
    // word a lone invalid predicate gives.
    QTest::newRow("invalid operand") << (Predicate() & battery) << "[False AND IS Battery]";
    QTest::newRow("nesting") << ((battery & charge) | camera)
                             << "[[IS Battery AND Battery.chargePercent == 50] OR IS Camera]";
    // The parentheses nest to the right, so there are four OR nodes, each the second operand of
    // the one before. Each node prints its own pair of brackets, hence the four closing ones at
    // the end.
    QTest::newRow("comparisons")
        << (Predicate(DeviceInterface::Battery, "x", 1, Predicate::NotEquals)
            | (Predicate(DeviceInterface::Battery, "x", 2, Predicate::Less)
               | (Predicate(DeviceInterface::Battery, "x", 3, Predicate::LessOrEqual)
                  | (Predicate(DeviceInterface::Battery, "x", 4, Predicate::Greater)
                     | Predicate(DeviceInterface::Battery, "x", 5, Predicate::GreaterOrEqual)))))
        << "[Battery.x != 1 OR [Battery.x < 2 OR [Battery.x <= 3 OR [Battery.x > 4 OR "
           "Battery.x >= 5]]]]";
    QTest::newRow("text operators")
        << (Predicate(DeviceInterface::StorageVolume, "label", QStringLiteral("Backup"),
                      Predicate::Contains)
            & Predicate(DeviceInterface::StorageAccess, "filePath", QStringLiteral("/media/"),
                        Predicate::StartsWith))
        << "[StorageVolume.label ~= 'Backup' AND StorageAccess.filePath ^= '/media/']";
    // NOT adds no brackets of its own. The pair seen here belongs to the conjunction it negates,
    // and the inner NOT stands directly before its check.
    QTest::newRow("negation") << !(battery & !camera) << "NOT [IS Battery AND NOT IS Camera]";
    QTest::newRow("negation of an invalid operand") << !Predicate() << "NOT False";
}

void tst_Predicate::toString()
{
    QFETCH(Predicate, predicate);
    QFETCH(QString, text);
    QCOMPARE(predicate.toString(), text);
}

void tst_Predicate::stringsRoundTrip_data()
{
    // The column is a QVariant so that one table can carry both single texts and lists.
    QTest::addColumn<QVariant>("value");

    QTest::newRow("a quote") << QVariant(QStringLiteral("it's"));
    QTest::newRow("quotes only") << QVariant(QStringLiteral("''"));
    // The value is a, backslash, quote, b, backslash, and prints as 'a\\''b\\'. The last backslash
    // is the delicate one: left single, it would stand right before the closing quote and could be
    // read as escaping it.
    QTest::newRow("backslash before a quote") << QVariant(QStringLiteral("a\\'b\\"));
    // Here the value holds a real backslash followed by the letter n, then another followed by t.
    // Reading back must not turn these pairs into a line break and a tab; the next row covers the
    // real control characters.
    QTest::newRow("escape letters stay letters") << QVariant(QStringLiteral("\\n\\t"));
    QTest::newRow("line break and tab") << QVariant(QStringLiteral("a\nb\tc"));
    // The empty second item has to survive as an item of its own, and the quote and backslash
    // items must not end the list early.
    QTest::newRow("list") << QVariant(QStringList{"it's", "", "\\", "'"});
}

void tst_Predicate::stringsRoundTrip()
{
    QFETCH(QVariant, value);
    const Predicate predicate(DeviceInterface::StorageVolume, "label", value);
    const Predicate again = Predicate::fromString(predicate.toString());
    // The printed text is passed as the failure message, since a text that cannot be parsed is the
    // first thing to look at. Checking validity first also keeps the comparisons below from
    // running on an empty result.
    QVERIFY2(again.isValid(), qPrintable(predicate.toString()));
    QCOMPARE(again.matchingValue(), value);
    // Printing the parsed predicate must give the same text again, so escapes neither pile up nor
    // get lost over repeated rounds.
    QCOMPARE(again.toString(), predicate.toString());
}

void tst_Predicate::combination()
{
    const Predicate battery(DeviceInterface::Battery);
    const Predicate charge(DeviceInterface::Battery, "chargePercent", 50);
    const Predicate camera(DeviceInterface::Camera);

    // Combining does not simplify. The invalid side stays in the tree as a False leaf, the
    // conjunction itself is valid, and usedTypes() collects just the types of the valid side.
    const Predicate both = battery & Predicate();
    QVERIFY(both.isValid());
    QCOMPARE(both.type(), Predicate::Conjunction);
    QCOMPARE(both.interfaceType(), DeviceInterface::Unknown);
    QCOMPARE(dumpPredicate(both), QStringLiteral("and(is Battery, False)"));
    QCOMPARE(both.usedTypes(), Types{DeviceInterface::Battery});

    const Predicate tree = (charge & battery) | camera;
    QCOMPARE(tree.type(), Predicate::Disjunction);
    QCOMPARE(dumpPredicate(tree.firstOperand()),
             QStringLiteral("and(Battery.chargePercent == int:50, is Battery)"));
    QCOMPARE(tree.usedTypes(), (Types{DeviceInterface::Battery, DeviceInterface::Camera}));

    // The compound forms leave no leaf fields behind, and accept themselves as operand.
    Predicate grown = charge;
    // The reference makes the operand the very object being changed. The operator must take its
    // copies of both sides before it overwrites the leaf fields, otherwise one side of the new
    // conjunction would come out empty.
    const Predicate &itself = grown;
    grown &= itself;
    QCOMPARE(dumpPredicate(grown), QStringLiteral("and(Battery.chargePercent == int:50, "
                                                  "Battery.chargePercent == int:50)"));
    // A node that was a leaf a moment ago must not keep reporting Battery, chargePercent or 50,
    // because those now belong to its operands.
    QCOMPARE(grown.interfaceType(), DeviceInterface::Unknown);
    QVERIFY(grown.propertyName().isEmpty());
    QVERIFY(!grown.matchingValue().isValid());
    // The whole existing conjunction becomes the first operand and camera the second, so the old
    // tree moves one level down instead of being extended in place.
    grown |= camera;
    QCOMPARE(grown.type(), Predicate::Disjunction);
    QCOMPARE(grown.toString(), QStringLiteral("[[Battery.chargePercent == 50 AND "
                                              "Battery.chargePercent == 50] OR IS Camera]"));
}

void tst_Predicate::copiesAreDeep()
{
    const Predicate original = Predicate(DeviceInterface::Battery) & Predicate(DeviceInterface::Camera);
    Predicate copy = original;
    // Growing the copy rewrites its root. If the two objects shared nodes, original would print
    // the extended tree as well.
    copy |= Predicate(DeviceInterface::Block);
    QCOMPARE(original.toString(), QStringLiteral("[IS Battery AND IS Camera]"));
    QCOMPARE(copy.toString(), QStringLiteral("[[IS Battery AND IS Camera] OR IS Block]"));

    // An operand handed out is a copy too.
    Predicate operand = copy.firstOperand();
    // Overwriting the returned operand would empty the left side of copy if firstOperand() gave
    // access to the stored node.
    operand = Predicate();
    QCOMPARE(copy.firstOperand().toString(), QStringLiteral("[IS Battery AND IS Camera]"));
}

void tst_Predicate::moveAndSwap()
{
    Predicate first = Predicate(DeviceInterface::Battery) & Predicate(DeviceInterface::Camera);
    // The second object is a leaf with an operator other than the default, while the first is a
    // compound, so a swap that skipped the operator, the value or the operands would show in the
    // printed texts.
    Predicate second(DeviceInterface::Block, "size", 5, Predicate::Greater);

    swap(first, second);
    QCOMPARE(first.toString(), QStringLiteral("Block.size > 5"));
    QCOMPARE(second.toString(), QStringLiteral("[IS Battery AND IS Camera]"));

    // From here second is in its moved-from state, and further down first is too. Neither is read
    // in that state; each is given a new value before it is printed.
    Predicate moved(std::move(second));
    QCOMPARE(moved.toString(), QStringLiteral("[IS Battery AND IS Camera]"));
    second = std::move(first);
    QCOMPARE(second.toString(), QStringLiteral("Block.size > 5"));
    // A moved-from predicate can be assigned again.
    first = moved;
    QCOMPARE(first.toString(), moved.toString());

    QList<Predicate> list{first, second};
    // Inserting at the front makes the list shift its existing elements, which moves or copies
    // predicates inside the container. The former element 1 is then found at index 2.
    list.insert(0, Predicate(DeviceInterface::Camera));
    QCOMPARE(list.at(2).toString(), QStringLiteral("Block.size > 5"));
}

void tst_Predicate::assignment()
{
    const Predicate leaf(DeviceInterface::Battery, "chargePercent", 50);
    const Predicate inner = Predicate(DeviceInterface::Camera) | leaf;

    Predicate target = inner;
    // A leaf is assigned over a compound, so the old operands must go. The reverse assignment
    // below must clear the leaf's type and property name instead.
    target = leaf;
    QCOMPARE(dumpPredicate(target), QStringLiteral("Battery.chargePercent == int:50"));
    QVERIFY(!target.firstOperand().isValid());
    QVERIFY(!target.secondOperand().isValid());

    target = inner;
    QCOMPARE(target.type(), Predicate::Disjunction);
    QCOMPARE(target.interfaceType(), DeviceInterface::Unknown);
    QVERIFY(target.propertyName().isEmpty());

    // Self-assignment must not free or clear the operands before they have been copied. Going
    // through a reference also avoids the warning that some compilers give for a plain target =
    // target.
    Predicate &self = target;
    target = self;
    QCOMPARE(dumpPredicate(target), QStringLiteral("or(is Camera, Battery.chargePercent == int:50)"));

    target = Predicate();
    QCOMPARE(dumpPredicate(target), QStringLiteral("False"));
    QCOMPARE(target.type(), Predicate::PropertyCheck);
}

void tst_Predicate::matches_data()
{
    QTest::addColumn<Predicate>("predicate");
    QTest::addColumn<QStringList>("matching");

    const Predicate camera(DeviceInterface::Camera);
    const Predicate volume(DeviceInterface::StorageVolume);
    const Predicate battery(DeviceInterface::Battery);
    const Predicate generic(DeviceInterface::GenericInterface);
    // A property every facade has: QObject's objectName, empty for facades.
    const Predicate unnamed(DeviceInterface::GenericInterface, "objectName", QString());

    QTest::newRow("invalid") << Predicate() << QStringList();
    QTest::newRow("interface check") << camera << QStringList{"a_camera", "b_volume_camera"};
    QTest::newRow("conjunction") << (camera & volume) << QStringList{"b_volume_camera"};
    QTest::newRow("disjunction") << (camera | battery)
                                 << QStringList{"a_camera", "b_volume_camera", "d_battery"};
    // AND and OR treat an invalid side differently in effect: AND can no longer hold for a device,
    // while OR still follows its valid side, as the next row shows.
    QTest::newRow("invalid operand of AND") << (Predicate() & battery) << QStringList();
    QTest::newRow("invalid operand of OR") << (Predicate() | battery)
                                           << QStringList{"d_battery"};
    QTest::newRow("unknown interface type") << Predicate(DeviceInterface::Unknown)
                                            << QStringList();
    QTest::newRow("property read from the facade")
        << unnamed << QStringList{"a_camera", "b_volume_camera", "c_volume", "computer", "d_battery"};
    QTest::newRow("property with another value")
        << Predicate(DeviceInterface::GenericInterface, "objectName", QStringLiteral("x"))
        << QStringList();
    QTest::newRow("unknown property")
        << Predicate(DeviceInterface::GenericInterface, "noSuchProperty", QString())
        << QStringList();
    // An unknown property reads as no value, which must not equal an empty value.
    QTest::newRow("unknown property and no value")
        << Predicate(DeviceInterface::GenericInterface, "noSuchProperty", QVariant())
        << QStringList();
    QTest::newRow("property name is case-sensitive")
        << Predicate(DeviceInterface::GenericInterface, "objectname", QString()) << QStringList();
    // A mask needs an integer on the property side; objectName is text, so the check cannot hold
    // whatever the mask is.
    QTest::newRow("mask of a text property")
        << Predicate(DeviceInterface::GenericInterface, "objectName", 1, Predicate::Mask)
        << QStringList();
    QTest::newRow("property check within AND") << (unnamed & battery)
                                               << QStringList{"d_battery"};
    // The volume c_volume has no Camera facade. The check must not hold there, although the wanted
    // value is the empty text one might get for "nothing read".
    QTest::newRow("property of a facade only some devices have")
        << Predicate(DeviceInterface::Camera, "objectName", QString())
        << QStringList{"a_camera", "b_volume_camera"};
    QTest::newRow("interface check needs no facade") << (generic & camera)
                                                     << QStringList{"a_camera", "b_volume_camera"};
}

void tst_Predicate::matches()
{
    QFETCH(Predicate, predicate);
    QFETCH(QStringList, matching);

    QCOMPARE(matchingNames(predicate), matching);
}

void tst_Predicate::matchesFacadeProperties_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("matching");

    const QStringList none;
    const QStringList sse{"cpu_sse"};

    // Enumerations: by key or by the key's integer.
    QTest::newRow("enumeration key") << "Battery.type == 'PrimaryBattery'"
                                     << QStringList{"battery_main"};
    // Numbers are compared with the integer of the property's enumerator. The MouseBattery rows
    // further down find the same device by key.
    QTest::newRow("enumeration integer") << "Battery.type == 4" << QStringList{"battery_mouse"};
    QTest::newRow("default enumerator")
        << "Battery.chargeState == 'NoCharge'" << none;
    QTest::newRow("unknown key") << "Battery.type == 'NoSuchType'" << none;
    // Charging is a key of chargeState, not of type. Keys are looked up in the enumeration of the
    // property being tested, so it does not resolve here.
    QTest::newRow("key of another enumeration") << "Battery.type == 'Charging'" << none;
    QTest::newRow("integer without a key") << "Battery.type == 99" << none;
    // Stored as the property's own enumeration type: a value without a key must stay defined.
    QTest::newRow("integer without a key, other enumeration") << "StorageDrive.bus == 9" << none;
    QTest::newRow("keys are case-sensitive") << "Battery.chargeState == 'fullycharged'" << none;

    // Flags: several keys combine; a mask tests single bits.
    QTest::newRow("flags by keys") << "Processor.instructionSets == 'IntelSse|IntelSse2'" << sse;
    // The number 6 is the combined value of the two keys in the row above, since both equal the
    // same property of cpu_sse.
    QTest::newRow("flags by integer") << "Processor.instructionSets == 6" << sse;
    // Equality wants the whole value: IntelSse alone leaves out the IntelSse2 bit that cpu_sse
    // also has. The mask rows below ask for a common bit instead.
    QTest::newRow("flags need every bit") << "Processor.instructionSets == 'IntelSse'" << none;
    // With the property at 6, the mask leaves 6 & 4 = 4, which is not zero, so the device matches.
    QTest::newRow("mask by integer") << "Processor.instructionSets  & 4" << sse;
    QTest::newRow("mask by key") << "Processor.instructionSets & 'IntelSse2'" << sse;
    // One shared bit is enough. IntelMmx is missing from cpu_sse, as the next row shows, but
    // IntelSse is there, so the combined mask still matches.
    QTest::newRow("mask by several keys") << "Processor.instructionSets & 'IntelMmx|IntelSse'"
                                          << sse;
    QTest::newRow("mask with no common bit") << "Processor.instructionSets & 'IntelMmx'" << none;
    QTest::newRow("mask with an unknown key") << "Processor.instructionSets & 'NoSuchSet'" << none;
    // Masking with 0 leaves 0 for any property value, so such a check never holds.
    QTest::newRow("mask of zero") << "Processor.instructionSets & 0" << none;
    // The main battery is at 50, binary 110010, and 50 & 2 = 2. The mouse battery is at 0, where
    // the mask leaves nothing.
    QTest::newRow("mask of a plain integer property") << "Battery.chargePercent & 2"
                                                      << QStringList{"battery_main"};
    QTest::newRow("mask with a text value") << "Battery.chargePercent & 'x'" << none;

    // Plain values are compared as they are.
    QTest::newRow("integer property") << "Battery.chargePercent == 50"
                                      << QStringList{"battery_main"};
    // Devices without a Battery facade must not be read as having a charge of 0, so just the mouse
    // battery is listed.
    QTest::newRow("default value only where the interface is") << "Battery.chargePercent == 0"
                                                               << QStringList{"battery_mouse"};
    // QVariant equality converts between text and numbers.
    QTest::newRow("integer property and numeric text") << "Battery.chargePercent == '50'"
                                                       << QStringList{"battery_main"};
    QTest::newRow("list contains the value") << "Camera.supportedProtocols == 'usb'"
                                             << QStringList{"camera_usb"};
    QTest::newRow("list lacks the value") << "Camera.supportedProtocols == 'ptp'" << none;
    // A single value is searched for among the list's items, whereas a value in braces is compared
    // with the list as a whole.
    QTest::newRow("whole list") << "Camera.supportedProtocols == {'usb'}"
                                << QStringList{"camera_usb"};
    QTest::newRow("integer list contains the value") << "OpticalDrive.writeSpeeds == 4234"
                                                     << QStringList{"cdrom"};
    QTest::newRow("integer list lacks the value") << "OpticalDrive.writeSpeeds == 42" << none;
    QTest::newRow("media flags by mask") << "OpticalDrive.supportedMedia & 'Dvd'"
                                         << QStringList{"cdrom"};
    QTest::newRow("usage by key") << "StorageVolume.usage == 'FileSystem'"
                                  << QStringList{"volume_home", "volume_root"};
    QTest::newRow("mounted storage")
            << "[StorageAccess.accessible == true AND IS StorageAccess]"
            << QStringList{"volume_root"};
    QTest::newRow("share type") << "NetworkShare.type == 'Smb3'" << QStringList{"share_smb3"};

    // Invalid operands inside valid nodes.
    QTest::newRow("invalid operand of OR") << "[IS Toaster OR Battery.type == 'MouseBattery']"
                                           << QStringList{"battery_mouse"};
    // Toaster is no interface type, so that side is an invalid leaf inside a valid conjunction.
    // The mouse battery matched in the OR row above; here the invalid side blocks it.
    QTest::newRow("invalid operand of AND") << "[Battery.type == 'MouseBattery' AND IS Toaster]"
                                            << none;
    QTest::newRow("checks of two interfaces")
        << "[Processor.instructionSets & 'IntelSse' OR Battery.chargeState == 'Charging']"
        << QStringList{"battery_main", "cpu_sse"};
}

void tst_Predicate::matchesFacadeProperties()
{
    QFETCH(QString, text);
    QFETCH(QStringList, matching);

    // Replaces the machine that init() loaded, so the devices are parsed a second time and the
    // message has to be expected once more.
    useMachine(QStringLiteral("matching-properties.xml"));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("Parsing fake")));
    const Predicate predicate = Predicate::fromString(text);
    // Many rows expect an empty list, and an invalid predicate also matches nothing. Without this
    // check a text that failed to parse would pass those rows unnoticed.
    QVERIFY(predicate.isValid());

    QCOMPARE(matchingNames(predicate), matching);
}

void tst_Predicate::operandsEvaluatedOnlyWhenNeeded()
{
    // Testing a property creates the facade it reads, so the cache shows which operands ran.
    const Predicate unnamed(DeviceInterface::GenericInterface, "objectName", QString());
    const Device camera(fakeUdi("a_camera"));
    const Device battery(fakeUdi("d_battery"));

    // Being a battery is false for the camera, which settles the AND. In the next line being a
    // camera is true and settles the OR, so in both cases the property check on the right has no
    // need to run.
    QVERIFY(!(Predicate(DeviceInterface::Battery) & unnamed).matches(camera));
    QVERIFY((Predicate(DeviceInterface::Camera) | unnamed).matches(camera));
    // This has to come before anything else tests unnamed on a_camera, since one such test would
    // create the facade and leave it in the cache.
    QVERIFY(!cachedFacade("a_camera", DeviceInterface::GenericInterface));

    // The counterpart: the left side holds, so the right side must run and leaves its facade
    // behind. This shows that the empty cache above is a meaningful result and not just how
    // cachedFacade() always answers.
    QVERIFY((Predicate(DeviceInterface::Battery) & unnamed).matches(battery));
    QVERIFY(cachedFacade("d_battery", DeviceInterface::GenericInterface));
}

void tst_Predicate::nonAsciiValues_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("matching");

    QTest::newRow("label") << QStringLiteral("StorageVolume.label == 'M\u00fcsik'")
                           << QStringList{"volume_music"};
    QTest::newRow("device path") << QStringLiteral("Block.device == '/dev/caf\u00e9'")
                                 << QStringList{"volume_music"};
    // The camera sign takes two UTF-16 units in a QString, so the parser must carry both halves of
    // the pair through to the value.
    QTest::newRow("beyond the basic plane")
        << QStringLiteral("StorageVolume.label == 'Fotos \U0001F4F7'")
        << QStringList{"volume_photos"};
    QTest::newRow("in a conjunction")
        << QStringLiteral("[Block.device == '/dev/caf\u00e9' AND StorageVolume.label == 'M\u00fcsik']")
        << QStringList{"volume_music"};
}

void tst_Predicate::nonAsciiValues()
{
    QFETCH(QString, text);
    QFETCH(QStringList, matching);

    useMachine(QStringLiteral("non-ascii-values.xml"));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("Parsing fake")));
    Predicate predicate;
    {
        // The inner block ends the catcher before the devices are read. It therefore covers the
        // parsing of the text alone, while the message expected above is left to Qt Test.
        MessageCatcher catcher;
        predicate = Predicate::fromString(text);
        QVERIFY(catcher.warnings().isEmpty());
    }
    QVERIFY(predicate.isValid());

    QCOMPARE(matchingNames(predicate), matching);

    // The round trip keeps the value as it is, so the predicate read back matches the same.
    const Predicate again = Predicate::fromString(predicate.toString());
    // The dump compares structure and value types, the printed text compares the spelling.
    // Together they show that the text form loses nothing for these predicates.
    QCOMPARE(dumpPredicate(again), dumpPredicate(predicate));
    QCOMPARE(again.toString(), predicate.toString());
}

void tst_Predicate::negation()
{
    const Predicate battery(DeviceInterface::Battery);
    const Predicate charge(DeviceInterface::Battery, "chargePercent", 15, Predicate::Less);
    const Predicate camera(DeviceInterface::Camera);

    const Predicate notCharge = !charge;
    QVERIFY(notCharge.isValid());
    QCOMPARE(notCharge.type(), Predicate::Negation);
    QCOMPARE(dumpPredicate(notCharge.firstOperand()), dumpPredicate(charge));
    // A negation has one operand, held as the first; the second reads as invalid, as it does for a
    // leaf.
    QVERIFY(!notCharge.secondOperand().isValid());
    QCOMPARE(notCharge.interfaceType(), DeviceInterface::Unknown);
    QCOMPARE(notCharge.usedTypes(), Types{DeviceInterface::Battery});
    // Types are gathered through the NOT: Camera counts as used although the predicate asks for
    // devices without it. Device::listFromQuery depends on this, as negationCandidates() shows.
    QCOMPARE(((!camera) & battery).usedTypes(),
             (Types{DeviceInterface::Battery, DeviceInterface::Camera}));
    QCOMPARE(notCharge.toString(), QStringLiteral("NOT Battery.chargePercent < 15"));

    // Valid over an invalid operand, which it leaves matching nothing.
    const Predicate notInvalid = !Predicate();
    // The negation of an invalid predicate is itself valid but has an undecided result. Plain
    // inversion would turn "matches nothing" into "matches every device", which the loop below
    // rules out.
    QVERIFY(notInvalid.isValid());
    QVERIFY(notInvalid.usedTypes().isEmpty());
    for (const Device &device : Device::allDevices())
        QVERIFY(!notInvalid.matches(device));
}

void tst_Predicate::comparisons_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("matching");

    const QStringList none;
    const QStringList batteries{"battery_full", "battery_low"};
    const QStringList volumes{"volume_backup", "volume_boot", "volume_raw"};

    // Integers, against integers, reals and numeric text.
    QTest::newRow("int <") << "Battery.chargePercent < 15" << QStringList{"battery_low"};
    // The low battery is at exactly 10, so <= finds it and < in the next row does not.
    QTest::newRow("int <= at the bound") << "Battery.chargePercent <= 10"
                                         << QStringList{"battery_low"};
    QTest::newRow("int < at the bound") << "Battery.chargePercent < 10" << none;
    QTest::newRow("int >") << "Battery.chargePercent > 10" << QStringList{"battery_full"};
    QTest::newRow("int >= at the bound") << "Battery.chargePercent >= 10" << batteries;
    QTest::newRow("int !=") << "Battery.chargePercent != 10" << QStringList{"battery_full"};
    // The comparison is made on reals: 10 < 10.5 holds, whereas cutting 10.5 down to the integer
    // 10 would give 10 < 10 and no match.
    QTest::newRow("int against a real") << "Battery.chargePercent < 10.5"
                                        << QStringList{"battery_low"};
    QTest::newRow("int against numeric text") << "Battery.chargePercent < '15'"
                                              << QStringList{"battery_low"};
    QTest::newRow("int against other text") << "Battery.chargePercent < 'few'" << none;
    // The text cannot be read as a number, so the check has no answer instead of the answer false.
    // NOT keeps it that way, which is why neither this row nor the one before lists a device.
    QTest::newRow("negated, against other text") << "NOT Battery.chargePercent < 'few'" << none;

    // Reals.
    QTest::newRow("real >") << "Battery.voltage > 5.5" << QStringList{"battery_full"};
    QTest::newRow("real <= at the bound") << "Battery.voltage <= 3.5"
                                          << QStringList{"battery_low"};
    QTest::newRow("real against an int") << "Battery.voltage > 12" << QStringList{"battery_full"};

    // Unsigned 64-bit sizes, beyond what a signed value holds.
    QTest::newRow("size >") << "StorageVolume.size > 100000000000"
                            << QStringList{"volume_backup"};
    // The bound is the largest signed 64-bit value. The size of drive_old lies above it and would
    // turn negative if it were read as signed, so the comparison would fail.
    QTest::newRow("size beyond the signed range") << "StorageDrive.size > 9223372036854775807"
                                                  << QStringList{"drive_old"};
    // Both drives must count as larger than -1. Converted to an unsigned 64-bit number, -1 would
    // become 18446744073709551615 and no size could exceed it.
    QTest::newRow("size against a negative value") << "StorageDrive.size > -1"
                                                   << QStringList{"drive_dvd", "drive_old"};

    // Texts, by code point: upper case before lower case, Ä after Z.
    QTest::newRow("text <") << "StorageVolume.label < 'a'" << QStringList{"volume_backup"};
    QTest::newRow("text > beyond ASCII") << "StorageVolume.label > 'Z'"
                                         << QStringList{"volume_boot", "volume_raw"};
    QTest::newRow("text against a number") << "StorageVolume.label < 5" << none;
    QTest::newRow("text !=") << "StorageVolume.label != 'boot'"
                             << QStringList{"volume_backup", "volume_raw"};

    // Date-times, against ISO 8601 text.
    QTest::newRow("date-time >") << "StorageDrive.timeDetected > '2020-01-01T00:00:00'"
                                 << QStringList{"drive_dvd"};
    // A date without a time is accepted as a bound too. Text that is no date, as in the next row,
    // leaves the check without an answer.
    QTest::newRow("date-time < a date") << "StorageDrive.timeDetected < '2020-01-01'"
                                        << QStringList{"drive_old"};
    QTest::newRow("date-time against other text") << "StorageDrive.timeDetected > 'yesterday'"
                                                  << none;

    // Lists: one element is enough; != is the negation of ==.
    QTest::newRow("list element >") << "OpticalDrive.writeSpeeds > 5000"
                                    << QStringList{"drive_dvd"};
    QTest::newRow("no list element >") << "OpticalDrive.writeSpeeds > 6000" << none;
    // The list holds 4234 and also a speed between 5000 and 6000. If != were tried item by item,
    // that other speed would satisfy it; as the negation of ==, which holds for 4234, it fails.
    QTest::newRow("list != an element") << "OpticalDrive.writeSpeeds != 4234" << none;
    QTest::newRow("list != another value") << "OpticalDrive.writeSpeeds != 42"
                                           << QStringList{"drive_dvd"};
    QTest::newRow("list element starts with") << "Camera.supportedProtocols ^= 'us'"
                                              << QStringList{"camera"};

    // Enumerations by their keys' values; a key that does not resolve compares with nothing.
    QTest::newRow("enumeration !=") << "Battery.chargeState != 'FullyCharged'"
                                    << QStringList{"battery_low"};
    // The key does not resolve, so == and != are both without an answer. Treating != as true here
    // would list every battery because of a misspelt key.
    QTest::newRow("enumeration != an unknown key") << "Battery.chargeState != 'Full'" << none;
    QTest::newRow("enumeration >") << "Battery.type > 'PrimaryBattery'"
                                   << QStringList{"battery_low"};

    // Booleans are equal or not, never ordered.
    QTest::newRow("boolean !=") << "StorageVolume.ignored != true"
                                << QStringList{"volume_backup", "volume_raw"};
    // Two volumes have ignored set to false, as the row before shows. Compared as the numbers 0 <
    // 1 they would match, so the empty list proves that booleans are not ordered.
    QTest::newRow("boolean <") << "StorageVolume.ignored < true" << none;

    // Contains and starts with: case-sensitive, on text only.
    QTest::newRow("contains") << "StorageVolume.label ~= 'Backup'" << QStringList{"volume_backup"};
    QTest::newRow("contains is case-sensitive") << "StorageVolume.label ~= 'backup'" << none;
    QTest::newRow("contains beyond ASCII") << "StorageVolume.label ~= 'rg'"
                                           << QStringList{"volume_raw"};
    QTest::newRow("starts with a path") << "StorageAccess.filePath ^= '/media/'"
                                        << QStringList{"volume_backup"};
    QTest::newRow("starts with a device prefix") << "Block.device ^= '/dev/sd'" << volumes;
    // Any text starts with the empty text, so this lists the devices that have a volume label to
    // read, and none of the devices without the StorageVolume interface.
    QTest::newRow("starts with the empty text") << "StorageVolume.label ^= ''" << volumes;
    QTest::newRow("contains on a number") << "Battery.chargePercent ~= '9'" << none;
    // Neither side is turned into text for these operators: a number as the wanted value fails
    // here just as a number property does in the row before.
    QTest::newRow("contains a number") << "StorageVolume.label ~= 2024" << none;
    QTest::newRow("contains on an enumeration") << "StorageVolume.usage ~= 'File'" << none;

    // Negation: never true for a device the check cannot be made on.
    QTest::newRow("NOT of a property check") << "NOT Battery.chargePercent < 15"
                                             << QStringList{"battery_full"};
    // Whether a device has an interface can always be answered, so NOT lists the devices without
    // it. The property check above has no answer for devices that lack a battery and leaves them
    // out.
    QTest::newRow("NOT of an interface check")
        << "NOT IS StorageAccess"
        << QStringList{"battery_full", "battery_low", "camera", "drive_dvd", "drive_old",
                       "volume_raw"};
    QTest::newRow("volumes that are not accessible") << "[IS StorageVolume AND NOT IS StorageAccess]"
                                                     << QStringList{"volume_raw"};
    // NOT applies to the whole comparison that follows it, not to the property alone, so no
    // brackets are needed around StorageVolume.ignored == true.
    QTest::newRow("volumes that are not ignored")
        << "[IS StorageVolume AND NOT StorageVolume.ignored == true]"
        << QStringList{"volume_backup", "volume_raw"};
    QTest::newRow("NOT of a disjunction")
        << "NOT [IS Battery OR IS StorageVolume]"
        << QStringList{"camera", "drive_dvd", "drive_old"};
    QTest::newRow("double negation") << "NOT NOT Battery.chargePercent < 15"
                                     << QStringList{"battery_low"};
    // The camera has no charge, so its left side is undecided, but the right side is true and
    // settles the OR. For the drives the right side is false, the result stays undecided, and they
    // are not listed.
    QTest::newRow("unknown stays so in OR, unless the other side holds")
        << "[NOT Battery.chargePercent < 15 OR IS Camera]"
        << QStringList{"battery_full", "camera"};
    // For the camera the charge check is undecided and IS Battery is false, so the AND is false
    // and its negation true. The low battery makes both sides true and is the one device left out
    // here.
    QTest::newRow("false decides AND, even beside unknown")
        << "NOT [Battery.chargePercent < 15 AND IS Battery]"
        << QStringList{"battery_full", "camera", "drive_dvd", "drive_old", "volume_backup",
                       "volume_boot", "volume_raw"};
    QTest::newRow("NOT of an unknown interface") << "NOT IS Toaster" << none;
    QTest::newRow("NOT of an unknown property") << "NOT Battery.noSuchProperty == 1" << none;
}

void tst_Predicate::comparisons()
{
    QFETCH(QString, text);
    QFETCH(QStringList, matching);

    useMachine(QStringLiteral("comparisons.xml"));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("Parsing fake")));
    const Predicate predicate = Predicate::fromString(text);
    // As in matchesFacadeProperties(), a row that expects no device would also pass with a text
    // that failed to parse, so validity is checked on its own.
    QVERIFY(predicate.isValid());

    QCOMPARE(matchingNames(predicate), matching);
}

void tst_Predicate::negationCandidates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("listed");

    // The candidates are the devices of the types the predicate names, under NOT too, so a
    // negation alone never lists devices of every other type.
    QTest::newRow("NOT IS alone") << "NOT IS StorageAccess" << QStringList();
    // Batteries and cameras are the candidates, and each of them fails the negated check, so
    // nothing remains. matches() finds three devices for a similar negation in comparisons_data,
    // because there each device is asked.
    QTest::newRow("NOT of a disjunction") << "NOT [IS Battery OR IS Camera]" << QStringList();
    // Drives of both named types are considered. The optical one, drive_dvd, is a candidate
    // through its type and is then removed by the NOT.
    QTest::newRow("NOT beside the type asked for")
        << "[IS StorageDrive AND NOT IS OpticalDrive]" << QStringList{"drive_old"};
    QTest::newRow("NOT of a property check") << "NOT Battery.chargePercent < 15"
                                             << QStringList{"battery_full"};
    QTest::newRow("volumes that are not accessible") << "[IS StorageVolume AND NOT IS StorageAccess]"
                                                     << QStringList{"volume_raw"};
}

void tst_Predicate::negationCandidates()
{
    QFETCH(QString, text);
    QFETCH(QStringList, listed);

    useMachine(QStringLiteral("comparisons.xml"));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("Parsing fake")));
    QStringList result;
    for (const Device &device : Device::listFromQuery(text))
        result.append(device.udi().section(QLatin1Char('/'), -1));
    // The order in which the query gathers its candidates is not part of what is tested. Sorting
    // by name makes the result comparable with the expected lists, which are written in that
    // order.
    result.sort();
    QCOMPARE(result, listed);
}

void tst_Predicate::codePointOrder_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    // Holds the sign alone: -1 when first sorts before second, 0 for equal texts, 1 when it sorts
    // after.
    QTest::addColumn<int>("order");

    QTest::newRow("equal") << "abc" << "abc" << 0;
    QTest::newRow("prefix first") << "ab" << "abc" << -1;
    QTest::newRow("upper case before lower case") << "Z" << "a" << -1;
    QTest::newRow("beyond ASCII") << QStringLiteral("\u00c4") << "Z" << 1;
    // In UTF-16 units the camera (a surrogate pair) would order before U+FFFD.
    QTest::newRow("beyond the basic plane")
        << QStringLiteral("\U0001F4F7") << QStringLiteral("\uFFFD") << 1;
    // Both signs share the first unit of their surrogate pairs, D83D, and differ in the second,
    // DCF7 against DCF8. The comparison has to reach past the first unit to tell them apart.
    QTest::newRow("two beyond the basic plane")
        << QStringLiteral("\U0001F4F7") << QStringLiteral("\U0001F4F8") << -1;
}

void tst_Predicate::codePointOrder()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(int, order);

    const int forward = ValueOrder::compareCodePoints(first, second);
    const int backward = ValueOrder::compareCodePoints(second, first);
    // Reduces any result to its sign, so the comparison may return any magnitude: -5 gives 0 - 1 =
    // -1, and 0 gives 0.
    QCOMPARE((forward > 0) - (forward < 0), order);
    // Swapping the arguments must flip the sign, otherwise < and > could both hold for the same
    // pair of texts.
    QCOMPARE((backward > 0) - (backward < 0), -order);
}

CORVANE_TEST(tst_Predicate)
#include "tst_predicate.moc"
