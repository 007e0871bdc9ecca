#ifndef CORVANE_PREDICATE_P_H
#define CORVANE_PREDICATE_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Corvane API. It may change without notice.
//

#include <corvane/predicate/predicate.h>

#include <QtCore/QByteArray>

namespace Corvane {

// Predicate is exported, and a nested class takes over its visibility; the record stays
// internal.
class Q_DECL_HIDDEN Predicate::Private
{
public:
    Private() = default;
    ~Private();
    Q_DISABLE_COPY_MOVE(Private)

    // Releases both operands and turns this record into a copy of other's. The copies are made
    // first, so other may be this record or lie inside one of its operands.
    void assign(const Private &other);

    // Turns this record into an inner node of nodeType owning first and second; the operands
    // it held before are released and the leaf fields return to their defaults.
    void makeInner(Predicate::Type nodeType, Predicate *first, Predicate *second);
    // A new inner node of type that takes ownership of both operands, without copying them.
    static Predicate *adopt(Predicate::Type type, Predicate *first, Predicate *second);

    void appendText(QString &text) const;
    void collectTypes(QSet<DeviceInterface::Type> &types) const;
    bool propertyMatches(const Device &device) const;

    bool valid = false;
    Predicate::Type type = Predicate::PropertyCheck;
    DeviceInterface::Type interfaceType = DeviceInterface::Unknown;
    QString propertyName;
    QVariant matchingValue;
    Predicate::ComparisonOperator comparisonOperator = Predicate::Equals;
    Predicate *firstOperand = nullptr;
    Predicate *secondOperand = nullptr;
};

namespace PredicateParse {

// The state of the parse running in this thread.
struct ParseState
{
    // The predicate most recently completed as a whole; owned by the parse until fromString
    // takes it. Null when there is none or after an error.
    Predicate *result = nullptr;
    // The text being parsed, as Latin-1 bytes, quoted by the warning about unknown characters.
    QByteArray text;
};

// The calling thread's parse state, or null outside fromString().
ParseState *state();

// Scans and parses state()->text with a scanner of its own, leaving the outcome in
// state()->result.
void run();

} // namespace PredicateParse

} // namespace Corvane

#endif
