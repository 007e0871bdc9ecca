// SPDX-License-Identifier: MIT
#include "jsonstream.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

namespace {

// A string value that no machine gives: it marks where the streamed array goes.
const QString placeholder = QStringLiteral("\x01corvane-hw streamed array\x01");

QByteArray placeholderJson()
{
    const QByteArray array = QJsonDocument(QJsonArray{placeholder}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// text, written at column 0, moved to where an object at depth begins: every line after the
// first indented by four spaces a level.
QByteArray indented(const QByteArray &text, int depth)
{
    if (depth == 0)
        return text;
    return QByteArray(text).replace('\n', '\n' + QByteArray(4 * depth, ' '));
}

} // namespace

JsonStream::JsonStream(bool compact, const Sink &sink)
    : m_compact(compact)
    , m_sink(sink)
{
}

void JsonStream::document(const QJsonObject &object, const QString &arrayKey, bool compact,
                          const Sink &sink, const Producer &produce)
{
    JsonStream stream(compact, sink);
    stream.writeObject(object, 0, arrayKey, produce);
    // One document a line: QJsonDocument ends an indented one with a line end, and the tool
    // ends a compact one with it.
    stream.append("\n");
    stream.flush();
}

void JsonStream::element(const QJsonObject &object, const QString &arrayKey,
                         const Producer &produce)
{
    if (!m_first)
        append(m_compact ? "," : ",\n");
    m_first = false;
    if (!m_compact)
        append(QByteArray(4 * m_depth, ' '));
    writeObject(object, m_depth, arrayKey, produce);
}

void JsonStream::writeObject(const QJsonObject &object, int depth, const QString &arrayKey,
                             const Producer &produce)
{
    const auto format = m_compact ? QJsonDocument::Compact : QJsonDocument::Indented;
    if (arrayKey.isEmpty()) {
        QByteArray text = QJsonDocument(object).toJson(format);
        if (text.endsWith('\n'))
            text.chop(1);
        append(m_compact ? text : indented(text, depth));
        return;
    }
    QJsonObject marked = object;
    marked.insert(arrayKey, placeholder);
    QByteArray text = QJsonDocument(marked).toJson(format);
    if (text.endsWith('\n'))
        text.chop(1);
    if (!m_compact)
        text = indented(text, depth);
    const QByteArray mark = placeholderJson();
    const qsizetype at = text.indexOf(mark);
    append(text.left(at));

    // The array is a member of the object, one level in; its elements one more.
    append(m_compact ? "[" : "[\n");
    const int outerDepth = m_depth;
    const bool outerFirst = m_first;
    m_depth = depth + 2;
    m_first = true;
    if (produce)
        produce(*this);
    if (!m_first && !m_compact)
        append("\n");
    m_depth = outerDepth;
    m_first = outerFirst;
    if (!m_compact)
        append(QByteArray(4 * (depth + 1), ' '));
    append("]");
    append(text.mid(at + mark.size()));
}

void JsonStream::append(const QByteArray &bytes)
{
    m_buffer += bytes;
    if (m_buffer.size() >= 64 * 1024)
        flush();
}

void JsonStream::flush()
{
    if (m_buffer.isEmpty())
        return;
    m_sink(m_buffer);
    m_buffer.clear();
}
