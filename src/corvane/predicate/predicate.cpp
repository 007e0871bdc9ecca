// SPDX-License-Identifier: MIT
#include "predicate.h"
#include "predicate_p.h"
#include "predicateparseerror_p.h"
#include "valueorder_p.h"

#include <corvane/device.h>

#include <QtCore/QMetaEnum>
#include <QtCore/QMetaProperty>
#include <QtCore/QSequentialIterable>
#include <QtCore/QStringList>

#include <cstring>
#include <utility>

namespace Corvane {

namespace {

// A QVariant of the enumeration or flag type enumType holding value. The bytes are written
// with the width of the type, so enumerations with a narrow or wide underlying type work too.
QVariant enumVariant(QMetaType enumType, int value)
{
    // Creates a default value of the type, which gives storage of the right size to copy the bytes
    // into.
    QVariant result(enumType, nullptr);
    void *data = result.data();
    switch (enumType.sizeOf()) {
    case 1: {
        const qint8 narrow = qint8(value);
        std::memcpy(data, &narrow, sizeof narrow);
        break;
    }
    case 2: {
        const qint16 narrow = qint16(value);
        std::memcpy(data, &narrow, sizeof narrow);
        break;
    }
    case 4:
        std::memcpy(data, &value, sizeof value);
        break;
    case 8: {
        // Widening keeps the sign: -1 fills all eight bytes.
        const qint64 wide = value;
        std::memcpy(data, &wide, sizeof wide);
        break;
    }
    default:
        // A width not handled here gives an invalid value, which checkProperty() answers with
        // Unknown.
        return QVariant();
    }
    return result;
}

// Copies the bytes out, so data needs no particular alignment. An eight-byte value keeps only its
// low 32 bits in the int.
template<typename Integer>
int readInteger(const void *data)
{
    Integer value;
    std::memcpy(&value, data, sizeof value);
    return int(value);
}

// The integer in value; enumeration and flag values are read by their width, since not every
// such type converts through QVariant.
int variantToInt(const QVariant &value, bool *ok)
{
    const QMetaType type = value.metaType();
    // Other types convert through QVariant, which sets ok itself: the text 12 gives 12, the text
    // abc fails.
    if (!(type.flags() & QMetaType::IsEnumeration))
        return value.toInt(ok);
    const void *data = value.constData();
    *ok = true;
    // The signed reads mirror the widths in enumVariant(), so both sides of a mask test are
    // widened alike: the byte 0x80 becomes -128 on either side.
    switch (type.sizeOf()) {
    case 1:
        return readInteger<qint8>(data);
    case 2:
        return readInteger<qint16>(data);
    case 4:
        return readInteger<qint32>(data);
    case 8:
        return readInteger<qint64>(data);
    default:
        break;
    }
    *ok = false;
    return 0;
}

// The value a property check compares with: an enumeration key given as text is resolved by the
// property's enumerator, and a plain int is given the property's own type.
QVariant expectedValue(const QMetaProperty &property, const QVariant &matchingValue)
{
    // For other properties the value stays as it is.
    if (!property.isEnumType())
        return matchingValue;
    switch (matchingValue.typeId()) {
    case QMetaType::QString: {
        const QByteArray keys = matchingValue.toString().toLatin1();
        // keysToValue() also takes several keys joined by a vertical bar, as for flags. It gives
        // -1 for an unknown key, and the invalid value returned then makes the check Unknown and
        // not False.
        const int value = property.enumerator().keysToValue(keys.constData());
        return value >= 0 ? enumVariant(property.metaType(), value) : QVariant();
    }
    case QMetaType::Int:
        return enumVariant(property.metaType(), matchingValue.toInt());
    default:
        return matchingValue;
    }
}

// The whole value is compared first, so a list can equal a list; only then are its elements tried.
// A list of a and b therefore equals b as well.
bool equalsOrContains(const QVariant &actual, const QVariant &expected)
{
    if (actual == expected)
        return true;
    if (!QMetaType::canConvert(actual.metaType(), QMetaType::fromType<QSequentialIterable>()))
        return false;
    const QSequentialIterable elements = actual.value<QSequentialIterable>();
    for (const QVariant &element : elements) {
        if (element == expected)
            return true;
    }
    return false;
}

using Truth = PredicatePrivate::Truth;

Truth truth(bool value)
{
    return value ? Truth::True : Truth::False;
}

// Unknown stays Unknown. So a check that could not be made does not match, and neither does its
// negation.
Truth negation(Truth value)
{
    switch (value) {
    case Truth::True:
        return Truth::False;
    case Truth::False:
        return Truth::True;
    case Truth::Unknown:
        break;
    }
    return Truth::Unknown;
}

// Whether value is a list to look into; a text converts to a sequence of characters, but is
// one value here.
bool isList(const QVariant &value)
{
    const int type = value.typeId();
    return type != QMetaType::QString && type != QMetaType::QByteArray
        && QMetaType::canConvert(value.metaType(), QMetaType::fromType<QSequentialIterable>());
}

// Whether one element of a list-valued property satisfies test: true when one does, false
// when some element could be tested and none holds, unknown when no element could be tested.
template<typename Test>
Truth anyElement(const QVariant &list, Test test)
{
    const QSequentialIterable elements = list.value<QSequentialIterable>();
    // Starts as Unknown and becomes False with the first element that could be tested and failed.
    // Unknown then False gives False; Unknown twice stays Unknown.
    Truth result = Truth::Unknown;
    for (const QVariant &element : elements) {
        const Truth one = test(element);
        if (one == Truth::True)
            return Truth::True;
        if (one == Truth::False)
            result = Truth::False;
    }
    // An empty list is a definite False, so the negation of a check on it is True.
    return elements.size() == 0 ? Truth::False : result;
}

Truth ordered(Predicate::ComparisonOperator comparison, const QVariant &actual,
              const QVariant &expected)
{
    const std::optional<int> order = ValueOrder::compare(actual, expected);
    // Values that have no order between them, reported as an empty optional, make the check
    // Unknown.
    if (!order)
        return Truth::Unknown;
    // Only the sign of the order counts: negative means that actual comes before expected, zero
    // that they rank equal.
    switch (comparison) {
    case Predicate::Less:
        return truth(*order < 0);
    case Predicate::LessOrEqual:
        return truth(*order <= 0);
    case Predicate::Greater:
        return truth(*order > 0);
    case Predicate::GreaterOrEqual:
        return truth(*order >= 0);
    default:
        break;
    }
    return Truth::Unknown;
}

Truth textMatches(Predicate::ComparisonOperator comparison, const QVariant &actual,
                  const QString &expected)
{
    // Values that are not text are not converted, so a number neither contains nor starts with
    // anything.
    if (actual.typeId() != QMetaType::QString)
        return Truth::Unknown;
    // Every text, the null one included, contains and starts with the empty text.
    if (expected.isEmpty())
        return Truth::True;
    const QString text = actual.toString();
    // The comparison is case-sensitive, the default in Qt: /media/usb starts with /media but not
    // with /Media.
    return truth(comparison == Predicate::Contains ? text.contains(expected)
                                                   : text.startsWith(expected));
}

QLatin1String operatorText(Predicate::ComparisonOperator comparison)
{
    switch (comparison) {
    case Predicate::Equals:
        // Leaves the switch for the last return, which holds the text for equality.
        break;
    case Predicate::Mask:
        // Two blanks, as the text form has always been printed.
        return QLatin1String("  & ");
    case Predicate::NotEquals:
        return QLatin1String(" != ");
    case Predicate::Less:
        return QLatin1String(" < ");
    case Predicate::LessOrEqual:
        return QLatin1String(" <= ");
    case Predicate::Greater:
        return QLatin1String(" > ");
    case Predicate::GreaterOrEqual:
        return QLatin1String(" >= ");
    case Predicate::Contains:
        return QLatin1String(" ~= ");
    case Predicate::StartsWith:
        return QLatin1String(" ^= ");
    }
    return QLatin1String(" == ");
}

QString interfaceName(DeviceInterface::Type type)
{
    const QString name = DeviceInterface::typeToString(type);
    // An unnamed type still gets a word, so the printed form has no gap before the dot or after
    // IS.
    return name.isEmpty() ? QStringLiteral("Unknown") : name;
}

// A string as the parser reads it back: between single quotes, each quote doubled and each
// backslash escaped; other characters, line breaks included, stand as they are.
void appendQuoted(QString &text, const QString &string)
{
    text += QLatin1Char('\'');
    // The text it's\x comes out as 'it''s\\x'.
    for (const QChar c : string) {
        if (c == u'\'')
            text += QLatin1String("''");
        else if (c == u'\\')
            text += QLatin1String("\\\\");
        else
            text += c;
    }
    text += QLatin1Char('\'');
}

// Kept out of the recursive appendText(), whose frames a predicate nested thousands deep
// stacks up: the temporaries of printing a value belong to a frame of their own.
Q_NEVER_INLINE void appendValue(QString &text, const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        text += value.toString();
        break;
    case QMetaType::Bool:
        text += value.toBool() ? QLatin1String("true") : QLatin1String("false");
        break;
    // A list of a and b prints as {'a', 'b'}, an empty one as {}.
    case QMetaType::QStringList: {
        const QStringList items = value.toStringList();
        text += QLatin1Char('{');
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (i > 0)
                text += QLatin1String(", ");
            appendQuoted(text, items.at(i));
        }
        text += QLatin1Char('}');
        break;
    }
    default:
        // All other types are printed as quoted text, so the number 1.5 comes out as '1.5'.
        appendQuoted(text, value.toString());
        break;
    }
}

} // namespace

// The new node is valid even when an operand is not. Such an operand evaluates to Unknown, so True
// OR invalid is still True, while True AND invalid is Unknown and does not match.
Predicate PredicatePrivate::inner(Predicate::Type type, QList<Predicate> operands)
{
    Predicate node;
    node.d->valid = true;
    node.d->type = type;
    node.d->operands = std::move(operands);
    return node;
}

void PredicatePrivate::appendText(QString &text) const
{
    if (!valid) {
        text += QLatin1String("False");
        return;
    }
    switch (type) {
    case Predicate::Conjunction:
    case Predicate::Disjunction:
        // Each pair gets its own brackets, so the grouping needs no precedence rules: A and the
        // disjunction of B and C print as [A AND [B OR C]].
        text += QLatin1Char('[');
        operands.at(0).d->appendText(text);
        text += type == Predicate::Conjunction ? QLatin1String(" AND ") : QLatin1String(" OR ");
        operands.at(1).d->appendText(text);
        text += QLatin1Char(']');
        break;
    case Predicate::Negation:
        // Needs no brackets, since the operand is a single check, a bracketed pair or another NOT.
        text += QLatin1String("NOT ");
        operands.at(0).d->appendText(text);
        break;
    case Predicate::InterfaceCheck:
    case Predicate::PropertyCheck:
        appendLeaf(text);
        break;
    }
}

// Prints a node without operands. For an interface named X, an interface check gives IS X, and
// property size with Greater and 100 gives X.size > 100.
void PredicatePrivate::appendLeaf(QString &text) const
{
    if (type == Predicate::InterfaceCheck) {
        text += QLatin1String("IS ") + interfaceName(interfaceType);
        return;
    }
    text += interfaceName(interfaceType) + QLatin1Char('.') + propertyName
        + operatorText(comparisonOperator);
    appendValue(text, matchingValue);
}

// Adds to one set handed down the recursion, so a type used twice is kept once. Types below a
// negation count too, as the answer depends on them as well; an invalid part adds nothing.
void PredicatePrivate::collectTypes(QSet<DeviceInterface::Type> &types) const
{
    if (!valid)
        return;
    switch (type) {
    case Predicate::Conjunction:
    case Predicate::Disjunction:
    case Predicate::Negation:
        for (const Predicate &operand : operands)
            operand.d->collectTypes(types);
        break;
    case Predicate::PropertyCheck:
    case Predicate::InterfaceCheck:
        types.insert(interfaceType);
        break;
    }
}

// Works with three truth values, where Unknown means that a check could not be made. A device
// without a battery leaves a check on a Battery property Unknown, and NOT in front changes
// nothing, so neither form matches it. An interface check has no Unknown: NOT IS Battery is True
// for that device.
PredicatePrivate::Truth PredicatePrivate::evaluate(const Device &device) const
{
    if (!valid)
        return Truth::Unknown;
    switch (type) {
    case Predicate::Conjunction: {
        // Operands are evaluated only as far as the answer needs them.
        const Truth first = operands.at(0).d->evaluate(device);
        if (first == Truth::False)
            return Truth::False;
        // Needed after Unknown as well as after True, because a False here still decides the
        // whole.
        const Truth second = operands.at(1).d->evaluate(device);
        if (second == Truth::False)
            return Truth::False;
        // Neither side is False at this point, so the result is True only if both are, and Unknown
        // otherwise.
        return first == Truth::True && second == Truth::True ? Truth::True : Truth::Unknown;
    }
    case Predicate::Disjunction: {
        const Truth first = operands.at(0).d->evaluate(device);
        if (first == Truth::True)
            return Truth::True;
        const Truth second = operands.at(1).d->evaluate(device);
        if (second == Truth::True)
            return Truth::True;
        // The mirror of the conjunction: one True decides, False takes two, and any other mix is
        // Unknown.
        return first == Truth::False && second == Truth::False ? Truth::False : Truth::Unknown;
    }
    case Predicate::Negation:
        return negation(operands.at(0).d->evaluate(device));
    case Predicate::InterfaceCheck:
        return truth(device.isDeviceInterface(interfaceType));
    case Predicate::PropertyCheck:
        return checkProperty(device);
    }
    return Truth::Unknown;
}

PredicatePrivate::Truth PredicatePrivate::checkProperty(const Device &device) const
{
    // Null when the device does not offer the interface; the question then has no answer, which
    // differs from a False.
    const DeviceInterface *iface = device.asDeviceInterface(interfaceType);
    if (!iface)
        return Truth::Unknown;

    const QMetaObject *metaObject = iface->metaObject();
    const QByteArray name = propertyName.toLatin1();
    // An unknown name gives index -1 and with it an invalid QMetaProperty, which is not readable.
    // The test below thus covers missing and unreadable properties alike.
    const QMetaProperty property = metaObject->property(metaObject->indexOfProperty(name.constData()));
    if (!property.isReadable())
        return Truth::Unknown;
    const QVariant actual = property.read(iface);

    // The text operators are settled before expectedValue() runs, since that would turn a text
    // into an enumeration value.
    switch (comparisonOperator) {
    case Predicate::Contains:
    case Predicate::StartsWith: {
        // Text against text: an enumeration's key is not resolved here.
        if (matchingValue.typeId() != QMetaType::QString)
            return Truth::Unknown;
        const QString text = matchingValue.toString();
        const auto test = [&](const QVariant &value) {
            return textMatches(comparisonOperator, value, text);
        };
        // One fitting element is enough, so the negation holds only when none fits and at least
        // one could be tested, or when the list is empty.
        return isList(actual) ? anyElement(actual, test) : test(actual);
    }
    default:
        break;
    }

    const QVariant expected = expectedValue(property, matchingValue);
    if (!expected.isValid())
        return Truth::Unknown;
    switch (comparisonOperator) {
    case Predicate::Equals:
        return truth(equalsOrContains(actual, expected));
    case Predicate::NotEquals:
        // For a list this means that no element is equal: a list of a and b != a is False,
        // although b differs from a.
        return truth(!equalsOrContains(actual, expected));
    case Predicate::Mask: {
        // Two flags, because either side can fail to convert, and a failed side must not pass as
        // zero and give a definite False.
        bool actualOk = false;
        bool expectedOk = false;
        const int actualBits = variantToInt(actual, &actualOk);
        const int expectedBits = variantToInt(expected, &expectedOk);
        if (!actualOk || !expectedOk)
            return Truth::Unknown;
        // One common bit is enough: 6 with mask 3 shares bit 2 and is True, 6 with mask 1 is
        // False.
        return truth((actualBits & expectedBits) != 0);
    }
    case Predicate::Less:
    case Predicate::LessOrEqual:
    case Predicate::Greater:
    case Predicate::GreaterOrEqual: {
        const auto test = [&](const QVariant &value) {
            return ordered(comparisonOperator, value, expected);
        };
        // For a list the comparison holds when one element satisfies it: a list of 3 and 9 is both
        // less than 5 and greater than 5.
        return isList(actual) ? anyElement(actual, test) : test(actual);
    }
    // Settled by the first switch; named here so that the switch lists every operator.
    case Predicate::Contains:
    case Predicate::StartsWith:
        break;
    }
    return Truth::Unknown;
}

Predicate::Predicate()
    : d(new PredicatePrivate)
{
}

Predicate::Predicate(const Predicate &other) = default;
Predicate::Predicate(Predicate &&other) noexcept = default;

// The property name is not checked here. A name the interface lacks still gives a valid predicate,
// whose check is Unknown for every device.
Predicate::Predicate(const DeviceInterface::Type &ifaceType, const QString &property,
                     const QVariant &value, ComparisonOperator compOperator)
    : d(new PredicatePrivate)
{
    d->valid = true;
    d->type = PropertyCheck;
    d->interfaceType = ifaceType;
    d->propertyName = property;
    d->matchingValue = value;
    d->comparisonOperator = compOperator;
}

Predicate::Predicate(const QString &ifaceName, const QString &property, const QVariant &value,
                     ComparisonOperator compOperator)
    : d(new PredicatePrivate)
{
    const DeviceInterface::Type ifaceType = DeviceInterface::stringToType(ifaceName);
    // A negative type means that the name is not known. The early return leaves valid unset, so
    // the caller can tell by isValid().
    if (int(ifaceType) < 0)
        return;
    d->valid = true;
    d->type = PropertyCheck;
    d->interfaceType = ifaceType;
    d->propertyName = property;
    d->matchingValue = value;
    d->comparisonOperator = compOperator;
}

Predicate::Predicate(const DeviceInterface::Type &ifaceType)
    : d(new PredicatePrivate)
{
    d->valid = true;
    d->type = InterfaceCheck;
    d->interfaceType = ifaceType;
}

Predicate::Predicate(const QString &ifaceName)
    : d(new PredicatePrivate)
{
    const DeviceInterface::Type ifaceType = DeviceInterface::stringToType(ifaceName);
    // As in the property check, an unknown interface name ends here without marking the predicate
    // valid.
    if (int(ifaceType) < 0)
        return;
    d->valid = true;
    d->type = InterfaceCheck;
    d->interfaceType = ifaceType;
}

Predicate::~Predicate() = default;

Predicate &Predicate::operator=(const Predicate &other) = default;

Predicate Predicate::operator&(const Predicate &other) const
{
    // The order of the operands is kept. It is the order of evaluation and of printing, so a cheap
    // or often false check on the left can spare the one on the right.
    return PredicatePrivate::inner(Conjunction, {*this, other});
}

Predicate &Predicate::operator&=(const Predicate &other)
{
    // The new node is complete before it is assigned, so combining a predicate with itself works
    // too.
    return *this = *this & other;
}

Predicate Predicate::operator|(const Predicate &other) const
{
    return PredicatePrivate::inner(Disjunction, {*this, other});
}

Predicate &Predicate::operator|=(const Predicate &other)
{
    return *this = *this | other;
}

Predicate Predicate::operator!() const
{
    // Wraps the predicate and does not simplify, so negating twice gives two nested nodes with the
    // truth value of the original.
    return PredicatePrivate::inner(Negation, {*this});
}

bool Predicate::isValid() const
{
    return d->valid;
}

bool Predicate::matches(const Device &device) const
{
    // Unknown counts as no match. A false answer therefore does not mean that the negated
    // predicate would match.
    return d->evaluate(device) == PredicatePrivate::Truth::True;
}

QSet<DeviceInterface::Type> Predicate::usedTypes() const
{
    QSet<DeviceInterface::Type> types;
    d->collectTypes(types);
    return types;
}

QString Predicate::toString() const
{
    QString text;
    d->appendText(text);
    return text;
}

// Tells which of the other accessors apply. The interface, property, value and operator are set
// for checks, while inner nodes set only their operands. Look at isValid() first, as an invalid
// predicate also reports a type.
Predicate::Type Predicate::type() const
{
    return d->type;
}

DeviceInterface::Type Predicate::interfaceType() const
{
    return d->interfaceType;
}

QString Predicate::propertyName() const
{
    return d->propertyName;
}

QVariant Predicate::matchingValue() const
{
    return d->matchingValue;
}

Predicate::ComparisonOperator Predicate::comparisonOperator() const
{
    return d->comparisonOperator;
}

Predicate Predicate::firstOperand() const
{
    // A check or an invalid predicate has no operands and gives a default predicate, so callers
    // can walk down without testing the type.
    return d->operands.size() > 0 ? d->operands.at(0) : Predicate();
}

Predicate Predicate::secondOperand() const
{
    // A negation holds one operand only, so it has no second one to give.
    return d->operands.size() > 1 ? d->operands.at(1) : Predicate();
}

Predicate Predicate::fromString(const QString &predicate)
{
    return fromString(predicate, nullptr);
}

Predicate Predicate::fromString(const QString &predicate, PredicateParseError *error)
{
    PredicateParse::State state;
    // The parser works on UTF-8 bytes. The text stays in state, because the offsets are converted
    // against it after the parse.
    state.text = predicate.toUtf8();
    PredicateParse::run(state);

    if (error) {
        // The parse counts bytes of UTF-8; the caller counts QChar units of its text. The
        // offsets come in text order, so each count goes on from the one before.
        qsizetype countedBytes = 0;
        qsizetype countedUnits = 0;
        const auto offsetInText = [&](qsizetype bytes) {
            // An offset before the last one counted starts the count again from the beginning, as
            // the loop below can only go forward.
            if (bytes < countedBytes)
                countedBytes = countedUnits = 0;
            // Continuation bytes add nothing. With a, a two-byte letter, a four-byte character and
            // x, the x is at byte 7 and the result is 1 + 1 + 2 = 4. The offset must not lie past
            // the end of the text, as each byte before it is read.
            for (; countedBytes < bytes; ++countedBytes) {
                const auto byte = static_cast<unsigned char>(state.text.at(countedBytes));
                // A lead byte starts a character: two units beyond the basic plane.
                if ((byte & 0xc0) != 0x80)
                    countedUnits += byte >= 0xf0 ? 2 : 1;
            }
            return countedUnits;
        };
        // Filled apart and then moved over the caller's object, so a successful parse also
        // replaces whatever an earlier one left there.
        PredicateParseError detail;
        PredicateParseErrorPrivate *details = PredicateParseErrorPrivate::get(detail);
        for (qsizetype bytes : std::as_const(state.skippedOffsets))
            details->skippedOffsets.append(offsetInText(bytes));
        details->error = state.error;
        details->message = QString::fromUtf8(state.message);
        // A negative offset means that there is no position and is passed on as -1, not counted.
        details->offset = state.errorOffset < 0 ? -1 : offsetInText(state.errorOffset);
        details->unexpectedToken = QString::fromUtf8(state.unexpectedToken);
        details->expectedTokens = state.expectedTokens;
        details->skippedCount = state.skippedCount;
        *error = std::move(detail);
    }
    // With default reductions the whole predicate can be completed before the token after it
    // turns out to be an error.
    const bool parsed = state.accepted && state.error == PredicateParseError::NoParseError;
    // Both conditions must hold, so a result that was built before a late error is dropped for an
    // invalid predicate.
    return parsed ? std::move(state.result) : Predicate();
}

} // namespace Corvane
