// SPDX-License-Identifier: MIT
#include "valueorder_p.h"

#include <QtCore/QDateTime>
#include <QtCore/QMetaType>

#include <cmath>
#include <cstring>

namespace Corvane {
namespace ValueOrder {

namespace {

// A number as the widest type of its kind.
struct Number
{
    // kind names the one field that counts; the other two hold 0 and mean nothing, so kind must be
    // looked at first.
    enum Kind { Signed, Unsigned, Real } kind = Signed;
    qint64 signedValue = 0;
    quint64 unsignedValue = 0;
    double realValue = 0;
};

template<typename T>
T readAs(const void *data)
{
    // Copying the bytes avoids the alignment and aliasing demands of a cast pointer.
    T value;
    std::memcpy(&value, data, sizeof value);
    return value;
}

// An enumeration's value by the width of its type: not every such type converts through
// QVariant.
std::optional<qint64> enumerationValue(const QVariant &value)
{
    const void *data = value.constData();
    // The width picks the integer type, so exactly the enumeration's own bytes are read. Any other
    // width gives no value, and compare() then finds no order.
    switch (value.metaType().sizeOf()) {
    case 1:
        return readAs<qint8>(data);
    case 2:
        return readAs<qint16>(data);
    case 4:
        return readAs<qint32>(data);
    case 8:
        return readAs<qint64>(data);
    default:
        return std::nullopt;
    }
}

std::optional<Number> numberFromText(const QString &text)
{
    bool ok = false;
    Number number;
    // Each failed try falls to the next: "42" is Signed, "18446744073709551615" overflows qint64
    // and becomes Unsigned, "1.5" becomes Real. Trying double first would round large integers.
    number.signedValue = text.toLongLong(&ok);
    if (ok)
        return number;
    number.kind = Number::Unsigned;
    number.unsignedValue = text.toULongLong(&ok);
    if (ok)
        return number;
    number.kind = Number::Real;
    number.realValue = text.toDouble(&ok);
    if (ok)
        return number;
    return std::nullopt;
}

// The number value holds; text only when acceptText is set. Booleans are no numbers here.
std::optional<Number> numberOf(const QVariant &value, bool acceptText)
{
    Number number;
    // Tested before the switch because an enumeration has a type id of its own, which would end in
    // the default case. kind keeps its initial Signed.
    if (value.metaType().flags() & QMetaType::IsEnumeration) {
        const std::optional<qint64> integer = enumerationValue(value);
        if (!integer)
            return std::nullopt;
        number.signedValue = *integer;
        return number;
    }
    switch (value.typeId()) {
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
        number.signedValue = value.toLongLong();
        return number;
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        number.kind = Number::Unsigned;
        number.unsignedValue = value.toULongLong();
        return number;
    case QMetaType::Float:
    case QMetaType::Double:
        number.kind = Number::Real;
        number.realValue = value.toDouble();
        return number;
    case QMetaType::QString:
        if (acceptText)
            return numberFromText(value.toString());
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

template<typename T>
int threeWay(T first, T second)
{
    // Values count as equal when neither is less. NaN would pass as equal that way, so
    // compareNumbers() sorts it out first.
    return first < second ? -1 : (second < first ? 1 : 0);
}

std::optional<int> compareNumbers(const Number &first, const Number &second)
{
    if (first.kind == Number::Real || second.kind == Number::Real) {
        // long double holds every 64-bit integer exactly on the platforms we build for.
        const auto real = [](const Number &n) -> long double {
            switch (n.kind) {
            case Number::Signed:
                return n.signedValue;
            case Number::Unsigned:
                return n.unsignedValue;
            case Number::Real:
                break;
            }
            return n.realValue;
        };
        // As doubles, the integer 9007199254740993 and the real 9007199254740992 would tie; with
        // the wider type the first orders after the second.
        const long double a = real(first);
        const long double b = real(second);
        if (std::isnan(a) || std::isnan(b))
            return std::nullopt;
        return threeWay(a, b);
    }
    if (first.kind == second.kind) {
        return first.kind == Number::Signed ? threeWay(first.signedValue, second.signedValue)
                                            : threeWay(first.unsignedValue, second.unsignedValue);
    }
    // One signed, one unsigned: a negative value orders first, else both fit unsigned.
    if (first.kind == Number::Signed)
        return first.signedValue < 0 ? -1 : threeWay(quint64(first.signedValue), second.unsignedValue);
    // The sign test matters for 18446744073709551615 against -1: cast to quint64, -1 would become
    // that same number and compare equal.
    return second.signedValue < 0 ? 1 : threeWay(first.unsignedValue, quint64(second.signedValue));
}

std::optional<QDateTime> dateTimeOf(const QVariant &value)
{
    QDateTime dateTime;
    if (value.typeId() == QMetaType::QDateTime)
        dateTime = value.toDateTime();
    else if (value.typeId() == QMetaType::QString)
        dateTime = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    // A default QDateTime is invalid, so values of other types and text that does not parse both
    // end here.
    if (!dateTime.isValid())
        return std::nullopt;
    return dateTime;
}

} // namespace

int compareCodePoints(QStringView first, QStringView second)
{
    const qsizetype length = std::min(first.size(), second.size());
    for (qsizetype i = 0; i < length; ++i) {
        char16_t a = first.at(i).unicode();
        char16_t b = second.at(i).unicode();
        if (a == b)
            continue;
        // Move the surrogates above U+FFFF's neighbours, as the code points they encode are.
        const auto fixUp = [](char16_t unit) -> char16_t {
            // U+E000..U+FFFF drop to D800..F7FF and surrogates rise to F800..FFFF, so the two
            // ranges swap without overlapping. U+FF5E becomes F75E, and U+1F600, whose first unit
            // is D83D, becomes F83D: U+FF5E orders first, where the raw units would put it last.
            if (unit >= 0xe000)
                return char16_t(unit - 0x800);
            if (unit >= 0xd800)
                return char16_t(unit + 0x2000);
            return unit;
        };
        a = fixUp(a);
        b = fixUp(b);
        return a < b ? -1 : 1;
    }
    // One text is a prefix of the other or they are equal: "ab" orders before "abc".
    return threeWay(first.size(), second.size());
}

std::optional<int> compare(const QVariant &actual, const QVariant &expected)
{
    if (!actual.isValid() || !expected.isValid())
        return std::nullopt;
    // actual's type decides how expected is read. The number 10 against the text "9" compares by
    // value and gives 1; the text "10" against "9" compares by code point and gives -1, and
    // against the number 9 it has no order.
    if (const std::optional<Number> number = numberOf(actual, false)) {
        const std::optional<Number> other = numberOf(expected, true);
        if (!other)
            return std::nullopt;
        return compareNumbers(*number, *other);
    }
    switch (actual.typeId()) {
    case QMetaType::QString:
        if (expected.typeId() != QMetaType::QString)
            return std::nullopt;
        return compareCodePoints(actual.toString(), expected.toString());
    case QMetaType::QDateTime: {
        const std::optional<QDateTime> first = dateTimeOf(actual);
        const std::optional<QDateTime> second = dateTimeOf(expected);
        if (!first || !second)
            return std::nullopt;
        // QDateTime compares instants, so 12:00+02:00 and 10:00Z on the same day tie.
        return threeWay(*first, *second);
    }
    default:
        return std::nullopt;
    }
}

} // namespace ValueOrder
} // namespace Corvane
