// SPDX-License-Identifier: MIT
#ifndef CORVANE_HW_JSONSTREAM_H
#define CORVANE_HW_JSONSTREAM_H

#include <QtCore/QByteArray>
#include <QtCore/QJsonObject>

#include <functional>

// Writes a JSON object whose one array member is produced element by element, byte for byte as
// QJsonDocument would write the whole object, without holding the array: a listing of a large
// machine goes out as it is made. Each element is an object, which may stream an array member
// of its own (a tree's children). The bytes go to sink in pieces of about 64 KiB.
class JsonStream
{
public:
    using Sink = std::function<void(const QByteArray &)>;
    using Producer = std::function<void(JsonStream &)>;

    // Writes object as a document and a line end, with its member arrayKey the array that
    // produce fills.
    static void document(const QJsonObject &object, const QString &arrayKey, bool compact,
                         const Sink &sink, const Producer &produce);

    // The next element of the array being produced; arrayKey and produce as for document().
    void element(const QJsonObject &object, const QString &arrayKey = QString(),
                 const Producer &produce = Producer());

private:
    JsonStream(bool compact, const Sink &sink);
    void writeObject(const QJsonObject &object, int depth, const QString &arrayKey,
                     const Producer &produce);
    void append(const QByteArray &bytes);
    void flush();

    bool m_compact;
    Sink m_sink;
    QByteArray m_buffer;
    // The depth of the elements of the array being produced, and whether one was written.
    int m_depth = 0;
    bool m_first = true;
};

#endif
