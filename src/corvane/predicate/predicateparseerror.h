// SPDX-License-Identifier: MIT
#ifndef CORVANE_PREDICATEPARSEERROR_H
#define CORVANE_PREDICATEPARSEERROR_H

#include <Corvane/corvane_export.h>

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QSharedDataPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace Corvane {

class PredicateParseErrorPrivate;

/*!
    \class Corvane::PredicateParseError
    What Predicate::fromString() found wrong with a text: why the parse failed, where, and the
    characters it skipped on the way. Offsets count QChar units of the text, from 0.
*/
class CORVANE_EXPORT PredicateParseError
{
    Q_GADGET
public:
    enum Error : int {
        /*! The text parsed. The predicate may still be invalid when it names an unknown
            interface type. */
        NoParseError = 0,
        /*! The tokens do not form a predicate. */
        SyntaxError = 1,
        /*! The parser's stack is full: brackets, negations or a string list nested or
            repeated thousands of times. */
        StackExhausted = 2
    };
    Q_ENUM(Error)

    /*! No error and nothing skipped. */
    PredicateParseError();
    PredicateParseError(const PredicateParseError &other);
    PredicateParseError(PredicateParseError &&other) noexcept;
    ~PredicateParseError();
    PredicateParseError &operator=(const PredicateParseError &other);
    PredicateParseError &operator=(PredicateParseError &&other) noexcept
    {
        swap(other);
        return *this;
    }
    void swap(PredicateParseError &other) noexcept { d.swap(other.d); }

    Error error() const;
    /*! The parser's message, as in its warning: "syntax error" or "memory exhausted"; empty
        for NoParseError. */
    QString message() const;
    /*! Where the parse stopped: the start of the unexpected token, or the length of the text
        when the text ended too soon; -1 for NoParseError. */
    qsizetype offset() const;
    /*! The text of the token the parser did not expect; empty when the text ended too soon
        or for NoParseError. */
    QString unexpectedToken() const;
    /*! What the parser would have accepted at offset(), such as "]", "AND", "a name" or
        "the end of the text"; empty when it is not known. */
    QStringList expectedTokens() const;
    /*! The offsets of the characters that are no part of the language and were skipped,
        in text order; only the first ones are kept (see skippedCount()). */
    QList<qsizetype> skippedOffsets() const;
    /*! How many characters were skipped in all. */
    qsizetype skippedCount() const;
    /*! One line for people: the message, the offset, the unexpected and the expected
        tokens; empty for NoParseError. */
    QString errorString() const;

private:
    friend class PredicateParseErrorPrivate;
    QSharedDataPointer<PredicateParseErrorPrivate> d;
};

inline void swap(PredicateParseError &first, PredicateParseError &second) noexcept
{
    first.swap(second);
}

} // namespace Corvane

Q_DECLARE_TYPEINFO(Corvane::PredicateParseError, Q_RELOCATABLE_TYPE);

#endif
