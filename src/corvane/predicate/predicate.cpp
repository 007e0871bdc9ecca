#include "predicate.h"
#include "predicate_p.h"
#include "predicateparseerror_p.h"

#include <corvane/device.h>

#include <QtCore/QMetaEnum>
#include <QtCore/QMetaProperty>
#include <QtCore/QSequentialIterable>
#include <QtCore/QStringList>

#include <cstring>
#include <utility>

namespace Corvane {

Q_LOGGING_CATEGORY(lcCorvanePredicate, "corvane.predicate")

namespace {

// A QVariant of the enumeration or flag type enumType holding value. The bytes are written
// with the width of the type, so enumerations with a narrow or wide underlying type work too.
QVariant enumVariant(QMetaType enumType, int value)
{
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
        const qint64 wide = value;
        std::memcpy(data, &wide, sizeof wide);
        break;
    }
    default:
        return QVariant();
    }
    return result;
}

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
    if (!(type.flags() & QMetaType::IsEnumeration))
        return value.toInt(ok);
    const void *data = value.constData();
    *ok = true;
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
    if (!property.isEnumType())
        return matchingValue;
    switch (matchingValue.typeId()) {
    case QMetaType::QString: {
        const QByteArray keys = matchingValue.toString().toLatin1();
        const int value = property.enumerator().keysToValue(keys.constData());
        return value >= 0 ? enumVariant(property.metaType(), value) : QVariant();
    }
    case QMetaType::Int:
        return enumVariant(property.metaType(), matchingValue.toInt());
    default:
        return matchingValue;
    }
}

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

QString interfaceName(DeviceInterface::Type type)
{
    const QString name = DeviceInterface::typeToString(type);
    return name.isEmpty() ? QStringLiteral("Unknown") : name;
}

void appendValue(QString &text, const QVariant &value)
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
    case QMetaType::QStringList: {
        const QStringList items = value.toStringList();
        text += QLatin1Char('{');
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (i > 0)
                text += QLatin1String(", ");
            text += QLatin1Char('\'') + items.at(i) + QLatin1Char('\'');
        }
        text += QLatin1Char('}');
        break;
    }
    default:
        text += QLatin1Char('\'') + value.toString() + QLatin1Char('\'');
        break;
    }
}

} // namespace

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
        text += QLatin1Char('[');
        operands.at(0).d->appendText(text);
        text += type == Predicate::Conjunction ? QLatin1String(" AND ") : QLatin1String(" OR ");
        operands.at(1).d->appendText(text);
        text += QLatin1Char(']');
        break;
    case Predicate::InterfaceCheck:
        text += QLatin1String("IS ") + interfaceName(interfaceType);
        break;
    case Predicate::PropertyCheck:
        text += interfaceName(interfaceType) + QLatin1Char('.') + propertyName
            + (comparisonOperator == Predicate::Mask ? QLatin1String("  & ")
                                                     : QLatin1String(" == "));
        appendValue(text, matchingValue);
        break;
    }
}

void PredicatePrivate::collectTypes(QSet<DeviceInterface::Type> &types) const
{
    if (!valid)
        return;
    switch (type) {
    case Predicate::Conjunction:
    case Predicate::Disjunction:
        for (const Predicate &operand : operands)
            operand.d->collectTypes(types);
        break;
    case Predicate::PropertyCheck:
    case Predicate::InterfaceCheck:
        types.insert(interfaceType);
        break;
    }
}

bool PredicatePrivate::propertyMatches(const Device &device) const
{
    const DeviceInterface *iface = device.asDeviceInterface(interfaceType);
    if (!iface)
        return false;

    const QMetaObject *metaObject = iface->metaObject();
    const QByteArray name = propertyName.toLatin1();
    const QMetaProperty property = metaObject->property(metaObject->indexOfProperty(name.constData()));
    const QVariant actual = property.isReadable() ? property.read(iface) : QVariant();
    const QVariant expected = expectedValue(property, matchingValue);

    if (comparisonOperator == Predicate::Mask) {
        bool actualOk = false;
        bool expectedOk = false;
        const int actualBits = variantToInt(actual, &actualOk);
        const int expectedBits = variantToInt(expected, &expectedOk);
        return actualOk && expectedOk && (actualBits & expectedBits) != 0;
    }
    return equalsOrContains(actual, expected);
}

Predicate::Predicate()
    : d(new PredicatePrivate)
{
}

Predicate::Predicate(const Predicate &other) = default;
Predicate::Predicate(Predicate &&other) noexcept = default;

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
    return PredicatePrivate::inner(Conjunction, {*this, other});
}

Predicate &Predicate::operator&=(const Predicate &other)
{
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

bool Predicate::isValid() const
{
    return d->valid;
}

bool Predicate::matches(const Device &device) const
{
    if (!d->valid)
        return false;
    switch (d->type) {
    case Conjunction:
        return d->operands.at(0).matches(device) && d->operands.at(1).matches(device);
    case Disjunction:
        return d->operands.at(0).matches(device) || d->operands.at(1).matches(device);
    case InterfaceCheck:
        return device.isDeviceInterface(d->interfaceType);
    case PropertyCheck:
        return d->propertyMatches(device);
    }
    return false;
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
    return d->operands.size() > 0 ? d->operands.at(0) : Predicate();
}

Predicate Predicate::secondOperand() const
{
    return d->operands.size() > 1 ? d->operands.at(1) : Predicate();
}

Predicate Predicate::fromString(const QString &predicate)
{
    return fromString(predicate, nullptr);
}

Predicate Predicate::fromString(const QString &predicate, PredicateParseError *error)
{
    PredicateParse::State state;
    state.text = predicate.toUtf8();
    PredicateParse::run(state);

    if (error) {
        // The parse counts bytes of UTF-8; the caller counts QChar units of its text.
        const auto offsetInText = [&state](qsizetype bytes) {
            return QString::fromUtf8(state.text.constData(), bytes).size();
        };
        PredicateParseError detail;
        PredicateParseErrorPrivate *details = PredicateParseErrorPrivate::get(detail);
        details->error = state.error;
        details->message = QString::fromUtf8(state.message);
        details->offset = state.errorOffset < 0 ? -1 : offsetInText(state.errorOffset);
        details->unexpectedToken = QString::fromUtf8(state.unexpectedToken);
        details->expectedTokens = state.expectedTokens;
        for (qsizetype bytes : std::as_const(state.skippedOffsets))
            details->skippedOffsets.append(offsetInText(bytes));
        details->skippedCount = state.skippedCount;
        *error = std::move(detail);
    }
    // With default reductions the whole predicate can be completed before the token after it
    // turns out to be an error.
    const bool parsed = state.accepted && state.error == PredicateParseError::NoError;
    return parsed ? std::move(state.result) : Predicate();
}

} // namespace Corvane
