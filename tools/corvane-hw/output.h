#ifndef CORVANE_HW_OUTPUT_H
#define CORVANE_HW_OUTPUT_H

#include <QtCore/QJsonObject>
#include <QtCore/QTextStream>

// Where the tool writes: text lines for people or one JSON document per result for programs.
// Errors go to standard error in text mode and, in JSON mode, also as {"error": ...} objects
// on standard output when compact output is on (the shell), so that a reader of the stream
// sees them in place.
class Output
{
public:
    Output(bool json, bool compact);

    bool isJson() const { return m_json; }

    void line(const QString &text);
    void object(const QJsonObject &object);
    void error(const QString &message);
    void warning(const QString &message);
    // A line for the person at the terminal, on standard error, in either mode.
    void note(const QString &message);

private:
    QTextStream m_out;
    QTextStream m_err;
    bool m_json;
    bool m_compact;
};

#endif
