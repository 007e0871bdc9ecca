#include "predicate.h"
#include "predicate_p.h"

#include <corvane/device.h>

#include <QtCore/QMetaEnum>
#include <QtCore/QMetaProperty>
#include <QtCore/QSequentialIterable>
#include <QtCore/QStringList>
#include <QtCore/QThreadStorage>

#include <cstring>
#include <utility>

namespace Corvane {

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
    case 1: {
        qint8 narrow;
        std::memcpy(&narrow, data, sizeof narrow);
        return narrow;
    }
    case 2: {
        qint16 narrow;
        std::memcpy(&narrow, data, sizeof narrow);
        return narrow;
    }
    case 4: {
        qint32 plain;
        std::memcpy(&plain, data, sizeof plain);
        return plain;
    }
    case 8: {
        qint64 wide;
        std::memcpy(&wide, data, sizeof wide);
        return int(wide);
    }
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

Predicate::Private::~Private()
{
    delete firstOperand;
    delete secondOperand;
}

void Predicate::Private::assign(const Private &other)
{
    Predicate *first = other.firstOperand ? new Predicate(*other.firstOperand) : nullptr;
    Predicate *second = other.secondOperand ? new Predicate(*other.secondOperand) : nullptr;
    delete std::exchange(firstOperand, first);
    delete std::exchange(secondOperand, second);
    valid = other.valid;
    type = other.type;
    interfaceType = other.interfaceType;
    propertyName = other.propertyName;
    matchingValue = other.matchingValue;
    comparisonOperator = other.comparisonOperator;
}

void Predicate::Private::makeInner(Predicate::Type nodeType, Predicate *first, Predicate *second)
{
    delete std::exchange(firstOperand, first);
    delete std::exchange(secondOperand, second);
    valid = true;
    type = nodeType;
    interfaceType = DeviceInterface::Unknown;
    propertyName.clear();
    matchingValue.clear();
    comparisonOperator = Predicate::Equals;
}

Predicate *Predicate::Private::adopt(Predicate::Type type, Predicate *first, Predicate *second)
{
    auto *node = new Predicate;
    node->d->makeInner(type, first, second);
    return node;
}

void Predicate::Private::appendText(QString &text) const
{
    if (!valid) {
        text += QLatin1String("False");
        return;
    }
    switch (type) {
    case Predicate::Conjunction:
    case Predicate::Disjunction:
        text += QLatin1Char('[');
        firstOperand->d->appendText(text);
        text += type == Predicate::Conjunction ? QLatin1String(" AND ") : QLatin1String(" OR ");
        secondOperand->d->appendText(text);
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

void Predicate::Private::collectTypes(QSet<DeviceInterface::Type> &types) const
{
    if (!valid)
        return;
    switch (type) {
    case Predicate::Conjunction:
    case Predicate::Disjunction:
        firstOperand->d->collectTypes(types);
        secondOperand->d->collectTypes(types);
        break;
    case Predicate::PropertyCheck:
    case Predicate::InterfaceCheck:
        types.insert(interfaceType);
        break;
    }
}

bool Predicate::Private::propertyMatches(const Device &device) const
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
    : d(new Private)
{
}

Predicate::Predicate(const Predicate &other)
    : d(new Private)
{
    d->assign(*other.d);
}

Predicate::Predicate(const DeviceInterface::Type &ifaceType, const QString &property,
                     const QVariant &value, ComparisonOperator compOperator)
    : d(new Private)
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
    : d(new Private)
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
    : d(new Private)
{
    d->valid = true;
    d->type = InterfaceCheck;
    d->interfaceType = ifaceType;
}

Predicate::Predicate(const QString &ifaceName)
    : d(new Private)
{
    const DeviceInterface::Type ifaceType = DeviceInterface::stringToType(ifaceName);
    if (int(ifaceType) < 0)
        return;
    d->valid = true;
    d->type = InterfaceCheck;
    d->interfaceType = ifaceType;
}

Predicate::~Predicate()
{
    delete d;
}

Predicate &Predicate::operator=(const Predicate &other)
{
    d->assign(*other.d);
    return *this;
}

Predicate Predicate::operator&(const Predicate &other) const
{
    Predicate result;
    result.d->makeInner(Conjunction, new Predicate(*this), new Predicate(other));
    return result;
}

Predicate &Predicate::operator&=(const Predicate &other)
{
    // The new operands are copied before the old tree is released, so other may be *this.
    Predicate *first = new Predicate(*this);
    d->makeInner(Conjunction, first, new Predicate(other));
    return *this;
}

Predicate Predicate::operator|(const Predicate &other) const
{
    Predicate result;
    result.d->makeInner(Disjunction, new Predicate(*this), new Predicate(other));
    return result;
}

Predicate &Predicate::operator|=(const Predicate &other)
{
    Predicate *first = new Predicate(*this);
    d->makeInner(Disjunction, first, new Predicate(other));
    return *this;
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
        return d->firstOperand->matches(device) && d->secondOperand->matches(device);
    case Disjunction:
        return d->firstOperand->matches(device) || d->secondOperand->matches(device);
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
    return d->firstOperand ? *d->firstOperand : Predicate();
}

Predicate Predicate::secondOperand() const
{
    return d->secondOperand ? *d->secondOperand : Predicate();
}

namespace PredicateParse {

namespace {

QThreadStorage<ParseState *> &perThreadState()
{
    static QThreadStorage<ParseState *> storage;
    return storage;
}

} // namespace

ParseState *state()
{
    QThreadStorage<ParseState *> &storage = perThreadState();
    return storage.hasLocalData() ? storage.localData() : nullptr;
}

} // namespace PredicateParse

Predicate Predicate::fromString(const QString &predicate)
{
    QThreadStorage<PredicateParse::ParseState *> &storage = PredicateParse::perThreadState();
    storage.setLocalData(new PredicateParse::ParseState);
    PredicateParse::ParseState *state = storage.localData();
    state->text = predicate.toLatin1();

    PredicateParse::run();

    Predicate result;
    if (state->result) {
        // Take the parsed tree over instead of copying it.
        std::swap(result.d, state->result->d);
        delete std::exchange(state->result, nullptr);
    }
    storage.setLocalData(nullptr);
    return result;
}

} // namespace Corvane
