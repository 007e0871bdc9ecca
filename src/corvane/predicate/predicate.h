// SPDX-License-Identifier: MIT
#ifndef CORVANE_PREDICATE_H
#define CORVANE_PREDICATE_H

#include <Corvane/deviceinterface.h>

#include <QtCore/QSet>
#include <QtCore/QSharedDataPointer>
#include <QtCore/QString>
#include <QtCore/QVariant>

namespace Corvane {

class Device;
class PredicateParseError;
class PredicatePrivate;

/*!
    \class Corvane::Predicate
    A device query: a small tree whose leaves test whether a device offers an interface type
    (InterfaceCheck) or compare a property of one of its facades with a value (PropertyCheck),
    and whose inner nodes join two predicates with AND (Conjunction) or OR (Disjunction), or
    negate one (Negation).

    Predicates are implicitly shared values: a copy is cheap, and changing one copy never
    changes another. A default predicate, or one built from an unknown interface name, is
    invalid; an invalid predicate matches no device and prints as "False".

    A property check of a device that lacks the interface, of a property the facade does not
    have, or with a value that cannot be compared with the property is neither true nor false:
    a negation leaves it so, AND and OR treat it as SQL treats NULL, and matches() answers true
    only for a predicate that comes out true. So «NOT Battery.chargePercent < 15» matches
    batteries charged to 15 % or more, never a device without a battery.

    The text form, written by toString() and read by fromString(), is described with its
    grammar, its precedence and a table of the operators in docs/query-language.md:

    \list
    \li «IS Battery»: the device offers the interface type named by the exact, case-sensitive
        enumerator name of DeviceInterface::Type;
    \li «Battery.chargePercent == 50»: a property of that facade equals the value (or, for a
        list-valued property, contains it); «!=» is its negation;
    \li «Battery.chargePercent < 15», «<=», «>», «>=»: ordered by the property's type;
    \li «StorageVolume.label ~= 'Backup'»: the text contains the value; «^=»: it starts with it;
    \li «Processor.instructionSets & 4»: the property and the value, as integers, share a bit;
    \li «[a AND b]», «[a OR b]»: exactly two operands inside square brackets; nesting is always
        written out;
    \li «NOT a»: the negation of the one predicate that follows.
    \endlist

    Keywords (AND, OR, IS, NOT, true, false) ignore letter case; NOT is also read as a name
    where a name is expected («Battery.not == 1»). Values are single-quoted strings,
    integers, reals written with a full stop and no exponent (such as «2.5» or «.5»), booleans,
    and string lists such as «{'a', 'b'}». Inside a string a backslash followed by n, r or t
    gives a line feed, carriage return or tab, two backslashes give one, and a backslash before
    any other character drops both; a quote inside a string is written twice («'it''s'»),
    as toString() writes it, together with a backslash as two. A string value given
    for an enumeration or flag property is resolved by key name
    («StorageVolume.usage == 'FileSystem'»).

    Integers that fit 32 bits are read as int; integers beyond that which fit 64 bits are read
    as qlonglong; larger integers are a syntax error.
*/
class CORVANE_EXPORT Predicate
{
    Q_GADGET
public:
    /*! The kind of node. */
    enum Type : int {
        PropertyCheck = 0,
        Conjunction = 1,
        Disjunction = 2,
        InterfaceCheck = 3,
        /*! The operand, firstOperand(), does not hold. */
        Negation = 4
    };
    Q_ENUM(Type)

    /*! How a property check compares the property with its value. */
    enum ComparisonOperator : int {
        /*! The values are equal, or a list-valued property contains the value. */
        Equals = 0,
        /*! The values, as integers, have at least one set bit in common. */
        Mask = 1,
        /*! Not Equals: the values differ, or a list-valued property lacks the value. */
        NotEquals = 2,
        /*! The property orders before the value: numbers by value, strings by code point,
            date-times by time, enumerations by their integer; a list-valued property matches
            when one element does. Values that cannot be ordered match with no operator. */
        Less = 3,
        LessOrEqual = 4,
        Greater = 5,
        GreaterOrEqual = 6,
        /*! The text property, or an element of a list of texts, contains the string value;
            case-sensitive. */
        Contains = 7,
        /*! The same, starting with the string value. */
        StartsWith = 8
    };
    Q_ENUM(ComparisonOperator)

    /*! The invalid predicate: it matches nothing. */
    Predicate();
    Predicate(const Predicate &other);
    Predicate(Predicate &&other) noexcept;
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
    Predicate &operator=(Predicate &&other) noexcept
    {
        swap(other);
        return *this;
    }
    void swap(Predicate &other) noexcept { d.swap(other.d); }

    /*! A conjunction of copies of this predicate and \a other. Valid even when an operand is
        not. */
    Predicate operator&(const Predicate &other) const;
    Predicate &operator&=(const Predicate &other);
    /*! A disjunction of copies of this predicate and \a other. Valid even when an operand is
        not. */
    Predicate operator|(const Predicate &other) const;
    Predicate &operator|=(const Predicate &other);
    /*! The negation of a copy of this predicate. Valid even when the operand is not. */
    Predicate operator!() const;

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
    /*! A copy of the first operand of a conjunction or disjunction, or the operand of a
        negation; an invalid predicate for a leaf. */
    Predicate firstOperand() const;
    /*! A copy of the second operand; an invalid predicate for a leaf or a negation. */
    Predicate secondOperand() const;

    /*! The predicate written in \a predicate; an invalid predicate, with a warning, when the
        text does not parse. */
    static Predicate fromString(const QString &predicate);
    /*! The same, and what went wrong in \a error when it is not null: the parser's message,
        where in the text it stopped, the token it did not expect and the ones it did, and
        the characters it skipped. The warnings are written as by the other overload. */
    static Predicate fromString(const QString &predicate, PredicateParseError *error);

private:
    friend class PredicatePrivate;
    QSharedDataPointer<PredicatePrivate> d;
};

inline void swap(Predicate &first, Predicate &second) noexcept
{
    first.swap(second);
}

} // namespace Corvane

Q_DECLARE_TYPEINFO(Corvane::Predicate, Q_RELOCATABLE_TYPE);

#endif
