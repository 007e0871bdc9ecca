// SPDX-License-Identifier: MIT
#ifndef CORVANE_TESTS_PREDICATEDUMP_H
#define CORVANE_TESTS_PREDICATEDUMP_H

#include <Corvane/Predicate>

#include <QtCore/QMetaType>
#include <QtCore/QStringList>

#include <iterator>

// The structure of a predicate with the type of each value, for comparing trees:
// «and(is Battery, Battery.chargePercent == int:50)». Invalid nodes are "False".
inline QString dumpValue(const QVariant &value)
{
    // QVariant::toString() gives an empty string for a list of two or more items, so lists are
    // joined here instead: {'c', 'a'} becomes "c|a", and an empty list adds nothing after the
    // colon.
    const QString text = value.typeId() == QMetaType::QStringList
        ? value.toStringList().join(QLatin1Char('|'))
        : value.toString();
    // The type name keeps apart values whose text is the same, such as int:50 and QString:50.
    return QString::fromLatin1(value.metaType().name()) + QLatin1Char(':') + text;
}

inline QString dumpOperator(Corvane::Predicate::ComparisonOperator comparison)
{
    // The enumerator's value is the index, so the symbols must stay in the order of
    // ComparisonOperator.
    static const char *const symbols[] = {"==", "&", "!=", "<", "<=", ">", ">=", "~=", "^="};
    const int index = int(comparison);
    return index >= 0 && index < int(std::size(symbols)) ? QString::fromLatin1(symbols[index])
                                                         : QStringLiteral("?");
}

inline QString dumpPredicate(const Corvane::Predicate &predicate)
{
    using Corvane::DeviceInterface;
    using Corvane::Predicate;
    // Tested before the type and at each level of the recursion, so an invalid operand shows as
    // False inside a valid pair: or(False, is Camera).
    if (!predicate.isValid())
        return QStringLiteral("False");
    const QString iface = DeviceInterface::typeToString(predicate.interfaceType());
    switch (predicate.type()) {
    case Predicate::Conjunction:
    case Predicate::Disjunction:
        return (predicate.type() == Predicate::Conjunction ? QStringLiteral("and(")
                                                           : QStringLiteral("or("))
            + dumpPredicate(predicate.firstOperand()) + QStringLiteral(", ")
            + dumpPredicate(predicate.secondOperand()) + QLatin1Char(')');
    case Predicate::Negation:
        return QStringLiteral("not(") + dumpPredicate(predicate.firstOperand()) + QLatin1Char(')');
    case Predicate::InterfaceCheck:
        return QStringLiteral("is ") + iface;
    case Predicate::PropertyCheck:
        return iface + QLatin1Char('.') + predicate.propertyName() + QLatin1Char(' ')
            + dumpOperator(predicate.comparisonOperator()) + QLatin1Char(' ')
            + dumpValue(predicate.matchingValue());
    }
    // Reached only by a type value that no case lists.
    return QStringLiteral("?");
}

// The table of tst_Parser::roundTrip() has a column of predicates, which Qt Test stores by
// meta-type.
Q_DECLARE_METATYPE(Corvane::Predicate)

#endif
