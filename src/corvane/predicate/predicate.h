#ifndef CORVANE_PREDICATE_H
#define CORVANE_PREDICATE_H

#include <Corvane/deviceinterface.h>

#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QVariant>

namespace Corvane {

class Device;

/*!
    \class Corvane::Predicate
    A device query: a small tree whose leaves test whether a device offers an interface type
    (InterfaceCheck) or compare a property of one of its facades with a value (PropertyCheck),
    and whose inner nodes join two predicates with AND (Conjunction) or OR (Disjunction).

    Predicates are plain values: copies are deep and share nothing. A default predicate, or one
    built from an unknown interface name, is invalid; an invalid predicate matches no device and
    prints as "False".

    The text form, written by toString() and read by fromString():

    \list
    \li «IS Battery»: the device offers the interface type named by the exact, case-sensitive
        enumerator name of DeviceInterface::Type;
    \li «Battery.chargePercent == 50»: a property of that facade equals the value (or, for a
        list-valued property, contains it);
    \li «Processor.instructionSets & 4»: the property and the value, as integers, share a bit;
    \li «[a AND b]», «[a OR b]»: exactly two operands inside square brackets; nesting is always
        written out, there is no precedence.
    \endlist

    Keywords (AND, OR, IS, true, false) ignore letter case. Values are single-quoted strings,
    integers, reals written with a full stop and no exponent (such as «2.5» or «.5»), booleans,
    and string lists such as «{'a', 'b'}». Inside a string a backslash followed by n, r or t
    gives a line feed, carriage return or tab, two backslashes give one, and a backslash before
    any other character drops both; a string cannot hold a single quote. A string value given
    for an enumeration or flag property is resolved by key name
    («StorageVolume.usage == 'FileSystem'»).

    Integers that fit 32 bits are read as int; integers beyond that which fit 64 bits are read
    as qlonglong; larger integers are a syntax error.
*/
class CORVANE_EXPORT Predicate
{
public:
    /*! The kind of node. */
    enum Type : int { PropertyCheck = 0, Conjunction = 1, Disjunction = 2, InterfaceCheck = 3 };

    /*! How a property check compares the property with its value. */
    enum ComparisonOperator : int {
        /*! The values are equal, or a list-valued property contains the value. */
        Equals = 0,
        /*! The values, as integers, have at least one set bit in common. */
        Mask = 1
    };

    /*! The invalid predicate: it matches nothing. */
    Predicate();
    Predicate(const Predicate &other);
    /*! A check of \a property of the facade of \a ifaceType against \a value. */
    Predicate(const DeviceInterface::Type &ifaceType, const QString &property,
              const QVariant &value, ComparisonOperator compOperator = Equals);
    /*! The same with the interface type given by its enumerator name; an invalid predicate
        when \a ifaceName is not one. */
    Predicate(const QString &ifaceName, const QString &property, const QVariant &value,
              ComparisonOperator compOperator = Equals);
    /*! A check that the device offers \a ifaceType. */
    explicit Predicate(const DeviceInterface::Type &ifaceType);
    /*! The same with the interface type given by its enumerator name; an invalid predicate
        when \a ifaceName is not one. */
    explicit Predicate(const QString &ifaceName);
    ~Predicate();

    Predicate &operator=(const Predicate &other);

    /*! A conjunction of copies of this predicate and \a other. Valid even when an operand is
        not. */
    Predicate operator&(const Predicate &other) const;
    Predicate &operator&=(const Predicate &other);
    /*! A disjunction of copies of this predicate and \a other. Valid even when an operand is
        not. */
    Predicate operator|(const Predicate &other) const;
    Predicate &operator|=(const Predicate &other);

    bool isValid() const;
    /*! Whether \a device satisfies this predicate; always false for an invalid predicate. */
    bool matches(const Device &device) const;
    /*! The interface types this predicate refers to; empty for an invalid predicate. */
    QSet<DeviceInterface::Type> usedTypes() const;
    /*! The text form, which fromString() reads back. */
    QString toString() const;

    Type type() const;
    DeviceInterface::Type interfaceType() const;
    QString propertyName() const;
    QVariant matchingValue() const;
    ComparisonOperator comparisonOperator() const;
    /*! A copy of the first operand of a conjunction or disjunction; an invalid predicate for a
        leaf. */
    Predicate firstOperand() const;
    /*! A copy of the second operand; an invalid predicate for a leaf. */
    Predicate secondOperand() const;

    /*! The predicate written in \a predicate; an invalid predicate, with a warning, when the
        text does not parse. */
    static Predicate fromString(const QString &predicate);

    class Private;

private:
    Private *d;
};

} // namespace Corvane

#endif
