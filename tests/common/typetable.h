// SPDX-License-Identifier: MIT
#ifndef CORVANE_TESTS_TYPETABLE_H
#define CORVANE_TESTS_TYPETABLE_H

#include "deviceinterface_p.h"
#include "interfacetype_p.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QObject>

#include <algorithm>

// Test helpers that take the interface types from the interface type table, so that tests
// follow a new type without edits of their own.

// The values of DeviceInterface::Type between Unknown and the highest type of the table that
// no type of the table has, in increasing order. Empty when the table has no gap.
inline QList<int> typeValuesBetweenRows()
{
    const QSet<Corvane::DeviceInterface::Type> named = Corvane::InterfaceType::types();
    const int highest = *std::max_element(named.cbegin(), named.cend());
    QList<int> gaps;
    for (int value = Corvane::DeviceInterface::Unknown + 1; value < highest; ++value) {
        if (!named.contains(Corvane::DeviceInterface::Type(value)))
            gaps.append(value);
    }
    return gaps;
}

// The value just past the highest type of the table (below Last): no type has it.
inline int typeValuePastTable()
{
    const QSet<Corvane::DeviceInterface::Type> named = Corvane::InterfaceType::types();
    return *std::max_element(named.cbegin(), named.cend()) + 1;
}

// A value of DeviceInterface::Type without an enumerator: the first gap of the table, or the
// value past it when the table has none.
inline Corvane::DeviceInterface::Type typeValueWithoutName()
{
    const QList<int> gaps = typeValuesBetweenRows();
    return Corvane::DeviceInterface::Type(gaps.isEmpty() ? typeValuePastTable()
                                                         : gaps.constFirst());
}

// A failure message naming the signals of the facade of type that the class of backendObject
// lacks, so that the facade would never relay them; empty when the class has every one.
inline QByteArray unrelayedSignalsOf(const QObject *backendObject,
                                     Corvane::DeviceInterface::Type type)
{
    const Corvane::InterfaceType *row = Corvane::InterfaceType::find(type);
    if (!row)
        return QByteArrayLiteral("no row in the interface type table");
    const QList<QByteArray> missing = Corvane::DeviceInterfacePrivate::unrelayedSignals(
            backendObject->metaObject(), row->facadeClass);
    if (missing.isEmpty())
        return QByteArray();
    return QByteArray(backendObject->metaObject()->className()) + " lacks the signals "
            + missing.join(", ") + " of " + row->facadeClass->className();
}

#endif
