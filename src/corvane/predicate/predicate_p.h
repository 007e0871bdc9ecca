// SPDX-License-Identifier: MIT
#ifndef CORVANE_PREDICATE_P_H
#define CORVANE_PREDICATE_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Corvane API. It may change without notice.
//

#include <corvane/predicate/predicate.h>
#include <corvane/predicate/predicateparseerror.h>

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QSharedData>

namespace Corvane {

class PredicatePrivate : public QSharedData
{
public:
    // An inner node of type over operands.
    static Predicate inner(Predicate::Type type, QList<Predicate> operands);

    // Whether a device satisfies a predicate. A property check that cannot be made (the
    // device lacks the interface, the facade the property, or the value cannot be compared)
    // is unknown, and stays so through a negation, so that a negated check never selects a
    // device for what it lacks.
    enum class Truth { False, True, Unknown };

    void appendText(QString &text) const;
    // The text of an interface or property check, out of appendText()'s recursion.
    Q_NEVER_INLINE void appendLeaf(QString &text) const;
    void collectTypes(QSet<DeviceInterface::Type> &types) const;
    Truth evaluate(const Device &device) const;
    Truth checkProperty(const Device &device) const;

    bool valid = false;
    Predicate::Type type = Predicate::PropertyCheck;
    DeviceInterface::Type interfaceType = DeviceInterface::Unknown;
    QString propertyName;
    QVariant matchingValue;
    Predicate::ComparisonOperator comparisonOperator = Predicate::Equals;
    // Two for a conjunction or disjunction, one for a negation, none for a leaf.
    QList<Predicate> operands;
};

namespace PredicateParse {

// The state of one parse, handed to the scanner as its extra data and to the parser as its
// parameter. Offsets count bytes of text.
struct State
{
    // At most this many unrecognized characters are told of one by one; the rest are counted.
    static constexpr int reportedSkips = 10;

    // The text being parsed, as UTF-8, and the length the scanner reads: up to the first NUL.
    QByteArray text;
    qsizetype scannedLength = 0;
    // The predicate completed as a whole, once the parse accepts the text.
    Predicate result;
    bool accepted = false;

    // Where the scanner is, and the extent of the token it returned last.
    qsizetype position = 0;
    qsizetype tokenBegin = 0;
    qsizetype tokenEnd = 0;

    // What went wrong, when something did.
    PredicateParseError::Error error = PredicateParseError::NoParseError;
    QByteArray message;
    qsizetype errorOffset = -1;
    QByteArray unexpectedToken;
    QStringList expectedTokens;

    // The characters the scanner skipped: the first offsets and the count of all of them. Each
    // of the first is told in a warning of its own; the rest in one warning, of how many.
    QList<qsizetype> skippedOffsets;
    qsizetype skippedCount = 0;
    qsizetype unlistedSkipsReported = 0;
};

// Warns of the skipped characters not told of one by one, if any are left untold.
void reportUnlistedSkips(State &state);

// Scans and parses state.text with a scanner of its own, leaving the outcome in state.
void run(State &state);

} // namespace PredicateParse

} // namespace Corvane

#endif
