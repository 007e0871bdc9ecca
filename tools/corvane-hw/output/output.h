// SPDX-License-Identifier: MIT
#ifndef CORVANE_HW_OUTPUT_H
#define CORVANE_HW_OUTPUT_H

#include "jsonstream.h"

#include <QtCore/QFile>
#include <QtCore/QJsonObject>

// Where the tool writes: text lines for people or one JSON document per result for programs.
// Errors go to standard error in text mode and, in JSON mode, also as {"error": ...} objects
// on standard output when compact output is on (the shell), so that a reader of the stream
// sees them in place.
//
// Text lines have their control characters escaped, so that a machine value holding a line
// break cannot make up a line of its own. A write that fails ends the tool: the message goes
// to standard error and the exit status is ExitOutput.
class Output
{
public:
    Output(bool json, bool compact);

    bool isJson() const { return m_json; }

    void line(const QString &text);
    void object(const QJsonObject &object);
    // The same as object() with the array arrayKey filled by produce, written as it is made.
    void streamedObject(const QJsonObject &object, const QString &arrayKey,
                        const JsonStream::Producer &produce);
    void error(const QString &message);
    void warning(const QString &message);
    // A line for the person at the terminal, on standard error, in either mode.
    void note(const QString &message);
    // Text without a line end, as the shell's prompt.
    void prompt(const QString &text);
    // Bytes written to standard output as they are (a machine file).
    void raw(const QByteArray &bytes);

    // text with C0 and C1 control characters, DEL and the Unicode line and paragraph
    // separators written as escapes (\n, \r, \t, \xHH, \u2028).
    static QString escaped(const QString &text);

private:
    void write(QFile &file, const QByteArray &bytes);

    QFile m_out;
    QFile m_err;
    bool m_json;
    bool m_compact;
};

#endif
