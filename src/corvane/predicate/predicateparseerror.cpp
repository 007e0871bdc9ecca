// SPDX-License-Identifier: MIT
#include "predicateparseerror.h"
#include "predicateparseerror_p.h"

namespace Corvane {

// Implicitly shared value holding the outcome of a parse, plus the one-line text built from it.
// The accessors are const and so read the shared data without detaching it; copies share one block
// until one of them is written to.
PredicateParseError::PredicateParseError()
    : d(new PredicateParseErrorPrivate)
{
}

// Defaulted here rather than in the header, where the private class is only forward-declared:
// QSharedDataPointer needs the complete type to copy or delete it.
PredicateParseError::PredicateParseError(const PredicateParseError &other) = default;
PredicateParseError::PredicateParseError(PredicateParseError &&other) noexcept = default;
PredicateParseError::~PredicateParseError() = default;
PredicateParseError &PredicateParseError::operator=(const PredicateParseError &other) = default;

PredicateParseError::Error PredicateParseError::error() const
{
    return d->error;
}

QString PredicateParseError::message() const
{
    return d->message;
}

qsizetype PredicateParseError::offset() const
{
    return d->offset;
}

QString PredicateParseError::unexpectedToken() const
{
    return d->unexpectedToken;
}

QStringList PredicateParseError::expectedTokens() const
{
    return d->expectedTokens;
}

QList<qsizetype> PredicateParseError::skippedOffsets() const
{
    return d->skippedOffsets;
}

qsizetype PredicateParseError::skippedCount() const
{
    return d->skippedCount;
}

QString PredicateParseError::errorString() const
{
    // Skipped characters alone yield no text; skippedCount() still tells of them.
    if (d->error == NoParseError)
        return QString();
    QString text = d->message + QStringLiteral(" at offset ") + QString::number(d->offset);
    // An empty token stands for the end of the text, so it must not be quoted as unexpected.
    text += d->unexpectedToken.isEmpty()
            ? QStringLiteral(": the text ends too soon")
            : QStringLiteral(": unexpected '") + d->unexpectedToken + QLatin1Char('\'');
    // With "syntax error", offset 5, token "x" and expected "AND" and "OR", the result is "syntax
    // error at offset 5: unexpected 'x'; expected one of: AND, OR".
    if (d->expectedTokens.size() == 1)
        text += QStringLiteral("; expected ") + d->expectedTokens.first();
    else if (!d->expectedTokens.isEmpty())
        text += QStringLiteral("; expected one of: ") + d->expectedTokens.join(QStringLiteral(", "));
    return text;
}

} // namespace Corvane
