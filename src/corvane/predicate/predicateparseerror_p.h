// SPDX-License-Identifier: MIT
#ifndef CORVANE_PREDICATEPARSEERROR_P_H
#define CORVANE_PREDICATEPARSEERROR_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Corvane API. It may change without notice.
//

#include <corvane/predicate/predicateparseerror.h>

#include <QtCore/QSharedData>

namespace Corvane {

class PredicateParseErrorPrivate : public QSharedData
{
public:
    static PredicateParseErrorPrivate *get(PredicateParseError &error) { return error.d.data(); }

    PredicateParseError::Error error = PredicateParseError::NoParseError;
    QString message;
    qsizetype offset = -1;
    QString unexpectedToken;
    QStringList expectedTokens;
    QList<qsizetype> skippedOffsets;
    qsizetype skippedCount = 0;
};

} // namespace Corvane

#endif
