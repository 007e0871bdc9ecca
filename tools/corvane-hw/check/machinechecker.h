// SPDX-License-Identifier: MIT
#ifndef CORVANE_HW_MACHINECHECKER_H
#define CORVANE_HW_MACHINECHECKER_H

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QStringList>

#include <functional>
#include <optional>

class QIODevice;
class QXmlStreamReader;

namespace Corvane {
namespace Backends {
namespace Fake {
struct KeyRule;
}
}
}

// Reads a machine file the way the library does, once and as a stream, and reports
// everything the library would silently ignore or misread, each with its line and column.
// The problems go to the sink in the order of the file once it is read: those about parents
// need the whole file. The checker keeps what these need of each device (its udi and parent),
// not the devices' properties.
class MachineChecker
{
public:
    struct Problem
    {
        qint64 line;
        qint64 column;
        QString message;
    };
    using Sink = std::function<void(const Problem &)>;

    // Each problem goes to sink as it is found.
    explicit MachineChecker(Sink sink);

    // False when the file cannot be opened; errorString() says why.
    bool check(const QString &fileName);
    // Reads device, open for reading, to its end (or to the stream limit).
    void check(QIODevice *device);
    QString errorString() const { return m_error; }
    // Every problem found, and those that went to the sink: the first maxListed by place,
    // and a file that is not well-formed XML says so in any case.
    int problemCount() const { return m_count; }
    int listedCount() const { return m_listed; }
    static constexpr int maxListed = 10000;

    // The key that key is likely a slip for (same letters in another case, or one edit away),
    // among the keys read by the device and by the interface types offered; empty if none.
    static QString nearKey(const QString &key, const QStringList &offered);

private:
    struct Property
    {
        QString value;      // the text, unescaped
        QStringList items;  // the items of a list
        bool list = false;  // written in the list form
        qint64 line = 0;
        qint64 column = 0;
    };
    struct DeviceEntry
    {
        QString udi;
        qint64 line = 0;
        qint64 column = 0;
        QMap<QString, Property> properties;
        QMap<QString, Property> raw;
    };
    // A value that names another device of the file.
    struct Reference
    {
        QString udi;
        qint64 line = 0;
        qint64 column = 0;
    };
    // What the end-of-file checks need of a device.
    struct Link
    {
        QString udi;
        qint64 deviceLine = 0;
        QString parent;
        qint64 line = 0;
        qint64 column = 0;
        bool hasParent = false;
    };

    bool next(QXmlStreamReader &reader);
    void report(qint64 line, qint64 column, const QString &message);
    void reportHere(const QString &message) { report(m_startLine, m_startColumn, message); }
    void flush();

    void readDevice(QXmlStreamReader &reader);
    void readProperty(QXmlStreamReader &reader, DeviceEntry &device);
    // Skips the current element, at depth (the root is at 1), reporting each <device> below it.
    void skipElement(QXmlStreamReader &reader, qsizetype depth);
    // As the library's reader, a file nested too deep is refused (see FakeManager).
    static constexpr qsizetype maxDepth = 250000;
    bool refuseDepth(QXmlStreamReader &reader, qsizetype depth);
    int nameId(QStringView name);
    void reportText(QXmlStreamReader &reader, const QString &where);
    void reportExternalEntities(QXmlStreamReader &reader);
    void checkDevice(const DeviceEntry &device);
    void checkInterfaces(const Property &property);
    void checkValue(const QString &key, const Property &property,
                    const Corvane::Backends::Fake::KeyRule &rule);
    void checkListForm(const QString &key, const Property &property,
                       const Corvane::Backends::Fake::KeyRule &rule);
    void checkEscapes(const QString &text, bool escaped, qint64 line, qint64 column);
    void checkKeyNames(const DeviceEntry &device, const QStringList &offered);
    void checkLinks();

    Sink m_sink;
    struct Pending
    {
        Problem problem;
        qint64 order = 0;
    };
    // The first problems by place, as a heap, reported sorted at the end.
    QList<Pending> m_pending;
    std::optional<Pending> m_malformed;
    QList<Link> m_links;
    QList<Reference> m_containers;
    QHash<QString, int> m_linkIndex;
    qint64 m_startLine = 0;
    qint64 m_startColumn = 0;
    qint64 m_endLine = 1;
    qint64 m_endColumn = 0;
    QStringList m_names;
    QHash<QString, int> m_nameIds;
    int m_count = 0;
    int m_listed = 0;
    QString m_error;
};

#endif
