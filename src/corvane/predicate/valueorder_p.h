// SPDX-License-Identifier: MIT
#ifndef CORVANE_VALUEORDER_P_H
#define CORVANE_VALUEORDER_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Corvane API. It may change without notice.
//

#include <QtCore/QStringView>
#include <QtCore/QVariant>

#include <optional>

namespace Corvane {
namespace ValueOrder {

// The order of two texts by Unicode code point: negative, zero or positive. UTF-16 units order
// a character beyond the basic plane before U+E000..U+FFFF; code points do not.
int compareCodePoints(QStringView first, QStringView second);

// The order of a property's value actual and a query's value expected, in actual's type:
// numbers by value (expected may be numeric text), strings by code point, date-times by time
// (expected may be ISO 8601 text), enumerations by their integer. No value when they cannot be
// ordered, as with booleans, lists, NaN or text that is no number.
std::optional<int> compare(const QVariant &actual, const QVariant &expected);

} // namespace ValueOrder
} // namespace Corvane

#endif
