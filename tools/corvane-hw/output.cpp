#include "output.h"

#include <QtCore/QJsonDocument>

#include <cstdio>

Output::Output(bool json, bool compact)
    : m_out(stdout)
    , m_err(stderr)
    , m_json(json)
    , m_compact(compact)
{
}

void Output::line(const QString &text)
{
    m_out << text << '\n';
    m_out.flush();
}

void Output::object(const QJsonObject &object)
{
    const auto format = m_compact ? QJsonDocument::Compact : QJsonDocument::Indented;
    QByteArray text = QJsonDocument(object).toJson(format);
    if (!text.endsWith('\n'))
        text.append('\n');
    m_out << QString::fromUtf8(text);
    m_out.flush();
}

void Output::error(const QString &message)
{
    if (m_json && m_compact) {
        object({{QStringLiteral("error"), message}});
        return;
    }
    m_err << "corvane-hw: " << message << '\n';
    m_err.flush();
}

void Output::warning(const QString &message)
{
    m_err << "corvane-hw: warning: " << message << '\n';
    m_err.flush();
}

void Output::note(const QString &message)
{
    m_err << "corvane-hw: " << message << '\n';
    m_err.flush();
}
