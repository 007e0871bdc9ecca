// SPDX-License-Identifier: MIT
#include "output.h"

#include "exitcode.h"

#include <QtCore/QJsonDocument>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

Output::Output(bool json, bool compact)
    : m_json(json)
    , m_compact(compact)
{
    // Unbuffered: each result reaches its reader as it is written, and a failed write is
    // seen at once.
    m_out.open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered);
    m_err.open(STDERR_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered);
}

QString Output::escaped(const QString &text)
{
    const auto special = [](char16_t c) {
        return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029;
    };
    if (std::none_of(text.cbegin(), text.cend(), [&](QChar c) { return special(c.unicode()); }))
        return text;
    QString result;
    result.reserve(text.size() + 8);
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        if (!special(code)) {
            result.append(c);
        } else if (code == u'\n') {
            result.append(QLatin1String("\\n"));
        } else if (code == u'\r') {
            result.append(QLatin1String("\\r"));
        } else if (code == u'\t') {
            result.append(QLatin1String("\\t"));
        } else if (code <= 0xff) {
            result.append(QStringLiteral("\\x%1").arg(int(code), 2, 16, QLatin1Char('0')));
        } else {
            result.append(QStringLiteral("\\u%1").arg(int(code), 4, 16, QLatin1Char('0')));
        }
    }
    return result;
}

namespace {

// A message of the tool's own may span lines (a query with a caret under it); the values it
// quotes have their control characters escaped, line by line.
QString escapedLines(const QString &message)
{
    QStringList lines = message.split(QLatin1Char('\n'));
    for (QString &line : lines)
        line = Output::escaped(line);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

void Output::write(QFile &file, const QByteArray &bytes)
{
    if (file.write(bytes) == bytes.size())
        return;
    const QString why = file.errorString();
    if (&file != &m_err) {
        const QByteArray message = QStringLiteral("corvane-hw: cannot write the output (%1); "
                                                  "it is incomplete. Check the disk or the "
                                                  "program reading the output\n")
                                           .arg(why)
                                           .toUtf8();
        (void)m_err.write(message);
    }
    // Nothing more can be said where the output goes; the status tells the caller.
    std::fflush(nullptr);
    std::_Exit(ExitOutput);
}

void Output::line(const QString &text)
{
    write(m_out, (m_json ? text : escaped(text)).toUtf8() + '\n');
}

void Output::prompt(const QString &text)
{
    write(m_out, text.toUtf8());
}

void Output::raw(const QByteArray &bytes)
{
    write(m_out, bytes);
}

void Output::object(const QJsonObject &object)
{
    const auto format = m_compact ? QJsonDocument::Compact : QJsonDocument::Indented;
    QByteArray text = QJsonDocument(object).toJson(format);
    if (!text.endsWith('\n'))
        text.append('\n');
    write(m_out, text);
}

void Output::streamedObject(const QJsonObject &object, const QString &arrayKey,
                            const JsonStream::Producer &produce)
{
    JsonStream::document(object, arrayKey, m_compact,
                         [this](const QByteArray &bytes) { write(m_out, bytes); }, produce);
}

void Output::error(const QString &message)
{
    if (m_json && m_compact) {
        object({{QStringLiteral("error"), message}});
        return;
    }
    write(m_err, "corvane-hw: " + escapedLines(message).toUtf8() + '\n');
}

void Output::warning(const QString &message)
{
    write(m_err, "corvane-hw: warning: " + escapedLines(message).toUtf8() + '\n');
}

void Output::note(const QString &message)
{
    write(m_err, "corvane-hw: " + escapedLines(message).toUtf8() + '\n');
}
