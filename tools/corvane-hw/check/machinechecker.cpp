// SPDX-License-Identifier: MIT
#include "machinechecker.h"

#include "devicedescription.h"

#include "backends/fake/fakedevice.h"
#include "backends/fake/fakefilename.h"
#include "backends/fake/fakekeys.h"
#include "backends/fake/fakemachineformat.h"
#include "backends/fake/fakemachinestream.h"
#include "backends/fake/fakemanager.h"

#include <Corvane/DeviceInterface>

#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QMetaEnum>
#include <QtCore/QSet>
#include <QtCore/QVariant>
#include <QtCore/QXmlStreamReader>

#include <algorithm>
#include <limits>

using Corvane::Backends::Fake::FakeManager;

using Corvane::DeviceInterface;
using Corvane::Backends::Fake::FakeMachineFormat;
using Corvane::Backends::Fake::FakeMachineStream;
using Corvane::Backends::Fake::Key;
using Corvane::Backends::Fake::KeyKind;
using Corvane::Backends::Fake::KeyRule;
using Corvane::Backends::Fake::keyText;

namespace {

// Reads a fake machine file token by token and tells, with line and column, what the library would
// ignore, misread or drop in it. check() pulls tokens through next(), hands each <device> directly
// inside the root to readDevice(), which gathers its properties with readProperty() and then
// judges them in checkDevice(). Parents and encrypted containers may name a device further down,
// so they are only noted on the way and resolved by checkLinks() after the last token. Problems
// collect in a bounded heap until flush() passes them to the sink in file order. next() keeps the
// start of the current token in shared members, so a place needed later must be copied before the
// next read.
QString quoted(const QString &text)
{
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// The problem of a boolean written otherwise than true, false, 1 or 0 (in any case), with what
// the library reads it as and what that means; empty for a plain boolean. meaning(value) tells
// what the value read does ("the device starts plugged").
QString booleanProblem(const QString &name, const QString &text,
                       const std::function<QString(bool)> &meaning = {})
{
    // Case is ignored, so TRUE passes. Empty text is not in the list and is therefore told too,
    // although it reads as false just as 0 does.
    static const QStringList plain = {QStringLiteral("true"), QStringLiteral("false"),
                                      QStringLiteral("1"), QStringLiteral("0")};
    if (plain.contains(text, Qt::CaseInsensitive))
        return QString();
    // The same QVariant conversion decides what the message says, so "no" and "off" are shown as
    // reading as true: the text is neither empty, 0 nor false.
    const bool value = QVariant(text).toBool();
    return QStringLiteral("%1 %2 reads as %3%4 (only empty text, 0 and false read as false). "
                          "Write true or false")
            .arg(name, quoted(text), value ? QStringLiteral("true") : QStringLiteral("false"),
                 meaning ? QStringLiteral(", so ") + meaning(value) : QString());
}

// The interface names that the "interfaces" key may list, in the order of the enumeration.
QStringList interfaceNames()
{
    // The enumeration can hold types that the fake device does not serve. Filtering by
    // servedTypes() keeps those out of the names that checkInterfaces() accepts and suggests.
    const QSet<DeviceInterface::Type> served = Corvane::Backends::Fake::FakeDevice::servedTypes();
    QStringList names;
    const QMetaEnum types = QMetaEnum::fromType<DeviceInterface::Type>();
    for (int i = 0; i < types.keyCount(); ++i) {
        if (served.contains(DeviceInterface::Type(types.value(i))))
            names.append(QLatin1String(types.key(i)));
    }
    return names;
}

// The integer conversions of the fake backend: text that is not a decimal integer of the
// key's range reads as 0.
bool fitsInteger(const QString &text, KeyKind kind)
{
    // Empty text and text with letters leave ok false, so both count as not fitting. The unsigned
    // kind needs its own conversion, since numbers above the signed 64-bit maximum are good there
    // and a minus sign is not.
    bool ok = false;
    const QVariant value(text);
    if (kind == KeyKind::ULongLong) {
        value.toULongLong(&ok);
        return ok;
    }
    const qlonglong number = value.toLongLong(&ok);
    if (!ok)
        return false;
    // A 32-bit key is converted as 64 bits first and then held against the int limits. 2147483648
    // thus fits a LongLong key but not an Int key, where it is one above the maximum.
    return kind == KeyKind::LongLong
            || (number >= std::numeric_limits<int>::min()
                && number <= std::numeric_limits<int>::max());
}

QString rangeName(KeyKind kind)
{
    switch (kind) {
    case KeyKind::LongLong:
        return QStringLiteral("a 64-bit integer");
    case KeyKind::ULongLong:
        return QStringLiteral("a non-negative 64-bit integer");
    default:
        return QStringLiteral("a 32-bit integer");
    }
}

// Edits (insert, delete, replace, swap two neighbours) between two short texts, compared
// without case; stops counting past 2.
int editDistance(const QString &a, const QString &b)
{
    // The difference in length is the least number of edits possible, so a gap above 2 is answered
    // with 3 without building the table. Texts over 64 characters get the same answer, even if
    // they are equal, which bounds the work for a very long key. Callers have to read 3 as "not
    // close".
    if (qAbs(a.size() - b.size()) > 2 || a.size() > 64 || b.size() > 64)
        return 3;
    const QString x = a.toCaseFolded();
    const QString y = b.toCaseFolded();
    // d[i][j] is the cost of turning the first i characters of x into the first j of y. Row 0 and
    // column 0 are the cost of inserting or deleting everything, and each other cell needs its
    // upper, left and diagonal neighbours filled before it.
    QList<QList<int>> d(x.size() + 1, QList<int>(y.size() + 1));
    for (qsizetype i = 0; i <= x.size(); ++i)
        d[i][0] = int(i);
    for (qsizetype j = 0; j <= y.size(); ++j)
        d[0][j] = int(j);
    for (qsizetype i = 1; i <= x.size(); ++i) {
        for (qsizetype j = 1; j <= y.size(); ++j) {
            const int cost = x.at(i - 1) == y.at(j - 1) ? 0 : 1;
            int best = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // A swap of two neighbours costs one edit instead of two. For "prot" and "port", the
            // cell at i = 3, j = 3 sees "ro" against "or" and takes d[1][1] + 1 = 1; the final t
            // matches, so the answer is 1 where plain replacing would give 2.
            if (i > 1 && j > 1 && x.at(i - 1) == y.at(j - 2) && x.at(i - 2) == y.at(j - 1))
                best = std::min(best, d[i - 2][j - 2] + 1);
            d[i][j] = best;
        }
    }
    return d[x.size()][y.size()];
}

} // namespace

MachineChecker::MachineChecker(Sink sink)
    : m_sink(std::move(sink))
{
}

// False means only that the file could not be opened, with the reason in m_error; the results of
// an earlier run are then left as they were. A file that opens gives true even if it is full of
// problems or is not XML, since those go to the sink.
bool MachineChecker::check(const QString &fileName)
{
    QFile file;
    if (!Corvane::Backends::Fake::FakeFileName::openForReading(file, fileName, &m_error))
        return false;
    check(&file);
    return true;
}

namespace {

// Orders problems by place, and those at one place in the order they were found.
bool comesBefore(const MachineChecker::Problem &a, qint64 aOrder, const MachineChecker::Problem &b,
                 qint64 bOrder)
{
    if (a.line != b.line)
        return a.line < b.line;
    if (a.column != b.column)
        return a.column < b.column;
    // The order is the running problem number, which differs for every problem of a run. No two
    // problems therefore compare as equal, and the heap sort in flush(), which is not stable,
    // still keeps the order of finding at one place.
    return aOrder < bOrder;
}

} // namespace

void MachineChecker::report(qint64 line, qint64 column, const QString &message)
{
    // Only the first maxListed problems by place are kept, in a heap with the last of them on
    // top: a file of a million empty devices is a million problems, and keeping the text of
    // each would cost far more than the file. Problems about parents are found at the end but
    // point back into the file, so the heap, not the order of finding, decides what is first.
    const auto before = [](const Pending &a, const Pending &b) {
        return comesBefore(a.problem, a.order, b.problem, b.order);
    };
    // Every problem is counted, also one that is dropped below for lack of room, so m_count is the
    // total while m_listed, set in flush(), is what the sink was given. The count doubles as the
    // order of this problem.
    ++m_count;
    Pending pending{{line, column, message}, m_count};
    // With the heap full, a new problem must come before the last one kept or it is dropped. If
    // the top is at 40:1 and the new one is at 12:5, the one at 40:1 makes way; a new one at 50:1
    // is only counted.
    if (m_pending.size() == maxListed) {
        if (!before(pending, m_pending.front()))
            return;
        // pop_heap moves the top to the end of the list and leaves a heap in front of it.
        // Overwriting that last element and then pushing it, as an append does too, restores the
        // heap that the next call and flush() rely on.
        std::pop_heap(m_pending.begin(), m_pending.end(), before);
        m_pending.last() = std::move(pending);
    } else {
        m_pending.append(std::move(pending));
    }
    std::push_heap(m_pending.begin(), m_pending.end(), before);
}

void MachineChecker::flush()
{
    // This needs the heap that report() left behind and the same comparison; it turns the heap
    // into ascending order by place.
    std::sort_heap(m_pending.begin(), m_pending.end(), [](const Pending &a, const Pending &b) {
        return comesBefore(a.problem, a.order, b.problem, b.order);
    });
    // That the XML ends matters most: it is always told, in its place among the others (the
    // reader may place its error before text it had already read).
    m_listed = int(m_pending.size()) + (m_malformed ? 1 : 0);
    for (const Pending &pending : std::as_const(m_pending)) {
        // The malformed-XML problem is slipped in before the first problem that follows it in the
        // file. The reset makes sure it is told once; if no listed problem comes after it, it is
        // told behind the loop.
        if (m_malformed && comesBefore(m_malformed->problem, m_malformed->order, pending.problem,
                                       pending.order)) {
            m_sink(m_malformed->problem);
            m_malformed.reset();
        }
        m_sink(pending.problem);
    }
    if (m_malformed)
        m_sink(m_malformed->problem);
    m_malformed.reset();
    m_pending.clear();
}

// Reads the next token and notes where it starts: right after the previous one ended, which
// for an element is its '<'. The reader ends a run of text only once it has read the '<'
// after it, so after text the position is already on the next token's first character.
bool MachineChecker::next(QXmlStreamReader &reader)
{
    // The reader counts consumed characters from 0, hence the + 1 to get a column that starts at
    // 1. In "<a>hi<b>" the tag <a> ends at 3, so the text starts at 4. After the text the reader
    // has already taken the '<' and stands at 6, which is the column of <b> itself, so nothing is
    // added. This must run before readNext(), while the reader still holds the previous token.
    m_startLine = m_endLine;
    m_startColumn = m_endColumn + (reader.isCharacters() ? 0 : 1);
    // Without an XML declaration the document starts with the token after it, at its start.
    if (reader.isStartDocument() && reader.documentVersion().isEmpty()) {
        m_startLine = 1;
        m_startColumn = 1;
    }
    reader.readNext();
    m_endLine = reader.lineNumber();
    m_endColumn = reader.columnNumber();
    // False both at the end of the document and on an error, including one raised by this class. A
    // loop over next() therefore ends in either case, and its caller has to ask hasError() to tell
    // them apart.
    return !reader.atEnd();
}

void MachineChecker::check(QIODevice *device)
{
    // A checker can be used for several files, so everything gathered from the previous one is
    // cleared first. m_names and m_nameIds must be cleared together, since the ids are positions
    // in the list.
    m_pending.clear();
    m_links.clear();
    m_containers.clear();
    m_linkIndex.clear();
    m_names.clear();
    m_nameIds.clear();
    m_count = 0;
    m_listed = 0;
    m_malformed.reset();
    m_endLine = 1;
    m_endColumn = 0;

    FakeMachineStream stream(device);
    QXmlStreamReader reader(&stream);
    // With namespaces off, a tag such as <x:device> is an ordinary element with that whole name,
    // reported as ignored. With them on, an undeclared prefix would be an XML error and end the
    // check.
    reader.setNamespaceProcessing(false);
    bool rootSeen = false;
    bool doctypeSeen = false;
    QString rootName;
    while (next(reader)) {
        switch (reader.tokenType()) {
        // A DOCTYPE may stand once and only before the root element. Raising an error on the
        // reader sends any other down the same path as broken XML: the loop ends and the file is
        // told as not well-formed.
        case QXmlStreamReader::DTD:
            if (rootSeen || doctypeSeen)
                reader.raiseError(QStringLiteral("Unexpected token"));
            doctypeSeen = true;
            reportExternalEntities(reader);
            break;
        case QXmlStreamReader::StartElement:
            // The first element is the root whatever its name is; the name is kept only for the
            // messages about stray text.
            if (!rootSeen) {
                rootSeen = true;
                rootName = reader.qualifiedName().toString();
                break;
            }
            if (reader.qualifiedName() == QLatin1String("device")) {
                readDevice(reader);
                break;
            }
            reportHere(reader.qualifiedName().compare(QLatin1String("device"), Qt::CaseInsensitive)
                                       == 0
                               ? QStringLiteral("<%1> is ignored: the tag name is case-sensitive; "
                                                "write <device>")
                                         .arg(reader.qualifiedName())
                               : QStringLiteral("<%1> is ignored; only <device> elements directly "
                                                "inside the root element describe devices")
                                         .arg(reader.qualifiedName()));
            // The root is at level 1, so an element directly inside it is at level 2.
            // skipElement() reads up to its end tag, which keeps this loop at the level of the
            // root's children.
            skipElement(reader, 2);
            break;
        case QXmlStreamReader::Characters:
            if (rootSeen)
                reportText(reader, rootName);
            break;
        default:
            break;
        }
        // The handlers called above read tokens themselves and can hit or raise an error. Leaving
        // here keeps the reader at that place for the message below.
        if (reader.hasError())
            break;
    }
    // If the stream's limit was exceeded, its own message is told instead of the reader's. The
    // problem is kept apart from report(), because the heap could push it out when many problems
    // stand before it. It still takes a number from m_count, for the total and for its order.
    if (reader.hasError() || stream.exceeded()) {
        const QString what = stream.exceeded() ? stream.exceededMessage() : reader.errorString();
        ++m_count;
        m_malformed = Pending{{reader.lineNumber(), reader.columnNumber() + 1,
                               QStringLiteral("the file is not well-formed XML (%1); the library "
                                              "loads no device at all from it. Fix the XML at "
                                              "this place")
                                       .arg(what)},
                              m_count};
    }
    // This has to wait until all devices have been read, for a device may name a parent that
    // stands below it. It reports problems of its own, so flush() must come last.
    checkLinks();
    flush();
}

void MachineChecker::reportExternalEntities(QXmlStreamReader &reader)
{
    // The reader drops a reference to an external entity without a trace, so the
    // declaration is what can be pointed at. Its text begins with the white space before it,
    // so its '<' is found by walking that white space forward from where the previous token
    // ended. Counting back from the token's end would not do: a carriage return inside a
    // quoted literal ends a line for the reader's count but stays a '\r' in the text.
    const QStringView text = reader.text();
    // If the XML declaration ends at 1:21, the text after it starts at 1:22. For "\r\n  <!DOCTYPE"
    // the '\r' moves nothing because a '\n' follows, the '\n' goes to 2:1 and the two blanks to
    // 2:3, which is where the '<' stands. A lone '\r' counts as a line end of its own.
    for (qsizetype i = 0; i < text.size() && text.at(i).isSpace(); ++i) {
        const QChar c = text.at(i);
        const bool crlf = c == QLatin1Char('\r') && i + 1 < text.size()
                && text.at(i + 1) == QLatin1Char('\n');
        if (c == QLatin1Char('\n') || (c == QLatin1Char('\r') && !crlf)) {
            ++m_startLine;
            m_startColumn = 1;
        } else if (!crlf) {
            ++m_startColumn;
        }
    }
    const QXmlStreamEntityDeclarations declarations = reader.entityDeclarations();
    for (const QXmlStreamEntityDeclaration &entity : declarations) {
        // An entity declared with its text in quotes has neither identifier and is left alone. The
        // message prefers the system identifier and falls back on the public one when that is
        // empty.
        if (entity.systemId().isEmpty() && entity.publicId().isEmpty())
            continue;
        reportHere(QStringLiteral("the entity '%1' is external (%2); the library never reads "
                                  "outside the machine file, so each &%1; reads as nothing. "
                                  "Write the text itself, or declare it as <!ENTITY %1 "
                                  "\"TEXT\">")
                           .arg(entity.name(), quoted(entity.systemId().isEmpty()
                                                              ? entity.publicId().toString()
                                                              : entity.systemId().toString())));
    }
}

void MachineChecker::reportText(QXmlStreamReader &reader, const QString &where)
{
    // White space between elements is mere indentation and is not worth a message. A CDATA section
    // was written on purpose, so it is told even if it holds blanks alone.
    if (!reader.isCDATA() && reader.text().trimmed().isEmpty())
        return;
    reportHere(where == QLatin1String("device")
                       ? QStringLiteral("text directly inside <device> is ignored; write it as "
                                        "<property key=\"KEY\">TEXT</property>")
                       : QStringLiteral("text directly inside <%1> is ignored; only <device> "
                                        "elements count there")
                                 .arg(where));
}

// Gives each distinct name a number, which is its index in m_names, so m_names.at(id) leads back
// to the text. A name seen before gets its old id, so a thousand nested <a> elements store the
// name once.
int MachineChecker::nameId(QStringView name)
{
    const QString text = name.toString();
    const auto known = m_nameIds.constFind(text);
    if (known != m_nameIds.cend())
        return *known;
    const int id = int(m_names.size());
    m_names.append(text);
    m_nameIds.insert(text, id);
    return id;
}

// True means that an error has been raised on the reader, and the caller must return at once
// without opening the element. A depth equal to maxDepth is still allowed. The text of the error
// comes from FakeManager.
bool MachineChecker::refuseDepth(QXmlStreamReader &reader, qsizetype depth)
{
    if (depth <= maxDepth)
        return false;
    reader.raiseError(FakeManager::depthErrorString());
    return true;
}

// Expects the reader on the start tag of the element, whose own level is depth, and returns once
// its end tag has been read or an error has occurred. It loops over a list of open elements
// instead of calling itself, so deep nesting costs list entries and not stack.
void MachineChecker::skipElement(QXmlStreamReader &reader, qsizetype depth)
{
    // The open elements below this one by the ids of their names: nesting is what a hostile
    // file has most of, and an id is four bytes a level.
    QList<int> open = {nameId(reader.qualifiedName())};
    while (!open.isEmpty() && next(reader)) {
        if (reader.tokenType() == QXmlStreamReader::DTD) {
            reader.raiseError(QStringLiteral("Unexpected token"));
            return;
        }
        if (reader.isEndElement()) {
            open.removeLast();
        } else if (reader.isStartElement()) {
            // The list already holds the skipped element, so for one at level 2 a child is at 2 +
            // 1 = 3. The test and the message below both come before the append, while the last
            // entry is still the parent of the new element.
            if (refuseDepth(reader, depth + open.size()))
                return;
            if (reader.qualifiedName() == QLatin1String("device"))
                reportHere(QStringLiteral("this <device> inside <%1> is ignored; only devices "
                                          "directly inside the root element count. Move it "
                                          "out, next to the other devices")
                                   .arg(m_names.at(open.constLast())));
            open.append(nameId(reader.qualifiedName()));
        }
    }
}

void MachineChecker::readDevice(QXmlStreamReader &reader)
{
    // The start of the device is copied now, since each next() moves m_startLine and m_startColumn
    // on. Problems found after its properties have been read must still point at its tag.
    DeviceEntry device;
    device.line = m_startLine;
    device.column = m_startColumn;
    const QXmlStreamAttributes attributes = reader.attributes();
    device.udi = attributes.value(QLatin1String("udi")).toString();

    // A missing attribute and an empty one both give an empty udi, so hasAttribute() has to tell
    // them apart.
    if (!attributes.hasAttribute(QLatin1String("udi"))) {
        reportHere(QStringLiteral("this device has no udi attribute; the library gives it the "
                                  "empty UDI, which no Device handle reaches. Add "
                                  "udi=\"%1/NAME\"")
                           .arg(DeviceDescription::fakeRoot()));
    } else if (!device.udi.startsWith(DeviceDescription::fakeRoot())) {
        reportHere(QStringLiteral("udi %1 is outside %2; the library loads the device but no "
                                  "Device handle reaches it. Start the udi with %2/")
                           .arg(quoted(device.udi), DeviceDescription::fakeRoot()));
    }
    if (attributes.hasAttribute(FakeMachineFormat::pluggedAttribute())) {
        const QString problem = booleanProblem(
                FakeMachineFormat::pluggedAttribute(),
                attributes.value(FakeMachineFormat::pluggedAttribute()).toString(),
                [](bool plugged) {
                    return plugged ? QStringLiteral("the device is plugged from the start")
                                   : QStringLiteral("the device starts unplugged");
                });
        if (!problem.isEmpty())
            reportHere(problem);
    }

    // Children are read to their end by skipElement() and readProperty(), so an end tag seen in
    // this loop is the device's own. Comments and processing instructions are neither text nor
    // start tags and are passed over.
    while (next(reader)) {
        if (reader.tokenType() == QXmlStreamReader::DTD) {
            reader.raiseError(QStringLiteral("Unexpected token"));
            return;
        }
        if (reader.isEndElement())
            break;
        if (reader.isCharacters()) {
            reportText(reader, QStringLiteral("device"));
            continue;
        }
        if (!reader.isStartElement())
            continue;
        if (reader.qualifiedName() == QLatin1String("device")) {
            reportHere(QStringLiteral("this <device> inside another device is ignored; "
                                      "devices are not nested: move it next to its parent "
                                      "and name the parent in its \"parent\" property"));
            // The device is at level 2, so whatever stands directly inside it is at level 3.
            skipElement(reader, 3);
            continue;
        }
        if (reader.qualifiedName() != QLatin1String("property")) {
            reportHere(QStringLiteral("<%1> inside a device is ignored; write "
                                      "<property key=\"KEY\">VALUE</property>")
                               .arg(reader.qualifiedName()));
            skipElement(reader, 3);
            continue;
        }
        readProperty(reader, device);
    }
    // A device that was cut short by an error is not judged: a property that looks missing may
    // just not have been read, and it leaves no link behind either.
    if (reader.hasError())
        return;

    // Raw properties count here, so a device with nothing but those is kept. Returning before the
    // link is stored means that a parent naming this device is reported as naming no device.
    if (device.properties.isEmpty() && device.raw.isEmpty()) {
        report(device.line, device.column,
               QStringLiteral("this device has no <property>; the library makes no device of "
                              "it. Add at least <property key=\"name\">NAME</property>"));
        return;
    }

    // The link holds what checkLinks() needs after the DeviceEntry is gone. Its line and column
    // are those of the parent property, so a problem points at the line to change; deviceLine is
    // where the element starts and serves the message about a repeated udi.
    Link link;
    link.udi = device.udi;
    link.deviceLine = device.line;
    const auto parent = device.properties.constFind(keyText(Key::Parent));
    if (parent != device.properties.cend()) {
        link.parent = parent->value;
        link.line = parent->line;
        link.column = parent->column;
        link.hasParent = true;
    }
    const auto earlier = m_linkIndex.constFind(device.udi);
    if (earlier != m_linkIndex.cend()) {
        Link &first = m_links[*earlier];
        report(device.line, device.column,
               QStringLiteral("udi %1 is already used at line %2; the library keeps only this "
                              "later device and drops the earlier one. Give each device its "
                              "own udi")
                       .arg(quoted(device.udi))
                       .arg(first.deviceLine));
        first = link;
    } else {
        m_linkIndex.insert(device.udi, int(m_links.size()));
        m_links.append(link);
    }
    // A device with a repeated udi is checked as well, whether or not a later one replaces it, so
    // its own mistakes show in the same run.
    checkDevice(device);
}

void MachineChecker::readProperty(QXmlStreamReader &reader, DeviceEntry &device)
{
    Property property;
    property.line = m_startLine;
    property.column = m_startColumn;
    const QXmlStreamAttributes attributes = reader.attributes();
    // The raw attribute wins over key when both are present. It also decides which of the device's
    // two maps the property goes into at the end.
    const bool isRaw = attributes.hasAttribute(FakeMachineFormat::rawAttribute());
    const QString key = attributes.value(isRaw ? FakeMachineFormat::rawAttribute()
                                               : FakeMachineFormat::keyAttribute())
                                .toString();
    if (isRaw && attributes.hasAttribute(FakeMachineFormat::keyAttribute()))
        reportHere(QStringLiteral("this property has both key=%1 and raw=%2; the library takes "
                                  "it as the raw property %2, which no interface reads. Keep "
                                  "one of them")
                           .arg(quoted(attributes.value(FakeMachineFormat::keyAttribute())
                                               .toString()),
                                quoted(key)));
    else if (!isRaw && !attributes.hasAttribute(FakeMachineFormat::keyAttribute()))
        reportHere(QStringLiteral("this property has no key attribute; the library stores it "
                                  "under the empty key, where nothing reads it. Add "
                                  "key=\"KEY\""));

    const QStringView encoding = attributes.value(FakeMachineFormat::encodingAttribute());
    // The comparison is exact. With any other encoding the text stays as written, and
    // checkEscapes() does not look at it.
    const bool escaped = encoding == FakeMachineFormat::escapedEncoding();
    if (attributes.hasAttribute(FakeMachineFormat::encodingAttribute()) && !escaped)
        reportHere(QStringLiteral("encoding %1 is not an encoding; the library reads the text "
                                  "as it is written. Write encoding=\"escaped\" for text with "
                                  "\\\\ and \\uXXXX escapes, or leave the attribute out")
                           .arg(quoted(encoding.toString())));
    const QStringView form = attributes.value(FakeMachineFormat::formAttribute());
    property.list = form == FakeMachineFormat::listForm();
    if (attributes.hasAttribute(FakeMachineFormat::formAttribute()) && !property.list)
        reportHere(QStringLiteral("form %1 is not a form; the library reads the text of the "
                                  "element as the value. Write form=\"list\" for a list of "
                                  "<item> elements, or leave the attribute out")
                           .arg(quoted(form.toString())));

    // The text as the library reads it: every character run below the element (below each
    // item of a list), except runs of white space alone (CDATA sections always count).
    QList<int> open = {nameId(u"property")};
    QString text;
    qint64 itemLine = 0;
    qint64 itemColumn = 0;
    // The number of open elements while an item of a list is open, else 0.
    qsizetype itemLevel = 0;
    while (!open.isEmpty() && next(reader)) {
        switch (reader.tokenType()) {
        case QXmlStreamReader::DTD:
            reader.raiseError(QStringLiteral("Unexpected token"));
            return;
        case QXmlStreamReader::StartElement:
            // The property is at level 3 and is the first entry of the list, so a child of it is
            // at 3 + 1 = 4.
            if (refuseDepth(reader, 3 + open.size()))
                return;
            // A nested <device> is tested first so that it gets one message, even inside a list,
            // where it would be a wrong child as well. Its text is still gathered below like that
            // of other elements.
            if (reader.qualifiedName() == QLatin1String("device"))
                reportHere(QStringLiteral("this <device> inside <%1> is ignored; only devices "
                                          "directly inside the root element count. Move it "
                                          "out, next to the other devices")
                                   .arg(m_names.at(open.constLast())));
            else if (property.list && open.size() == 1
                     && reader.qualifiedName() != FakeMachineFormat::itemElement())
                reportHere(QStringLiteral("<%1> inside a list is ignored; write each item as "
                                          "<item>TEXT</item>")
                                   .arg(reader.qualifiedName()));
            // Only an <item> directly inside the property starts an item; one deeper down just
            // adds its text to the item around it. The place is noted for messages about its
            // escapes.
            if (property.list && open.size() == 1
                && reader.qualifiedName() == FakeMachineFormat::itemElement()) {
                text.clear();
                itemLine = m_startLine;
                itemColumn = m_startColumn;
                open.append(nameId(reader.qualifiedName()));
                itemLevel = open.size();
                break;
            }
            open.append(nameId(reader.qualifiedName()));
            break;
        case QXmlStreamReader::EndElement:
            // This is the end tag of the item itself, not of something inside it. For
            // <item>a<b>c</b></item> the item makes the list 2 long and sets itemLevel to 2; </b>
            // arrives at length 3 and is passed over, </item> at length 2 and stores "ac". The
            // test must come before removeLast(). With no item open itemLevel is 0, which the
            // length cannot be here.
            if (open.size() == itemLevel) {
                checkEscapes(text, escaped, itemLine, itemColumn);
                property.items.append(escaped ? FakeMachineFormat::unescape(text) : text);
                itemLevel = 0;
            }
            open.removeLast();
            break;
        case QXmlStreamReader::Characters:
            if (!reader.isCDATA() && reader.text().trimmed().isEmpty())
                break;
            // Outside a list, text at any depth below the property joins the value, so "a<b>c</b>"
            // reads as "ac". In a list, text below an element that is not an item falls through
            // both tests in silence, because that element has already been told.
            if (!property.list)
                text += reader.text();
            else if (open.size() == 1)
                reportHere(QStringLiteral("text directly inside a list is ignored; write each "
                                          "item as <item>TEXT</item>"));
            else if (itemLevel > 0)
                text += reader.text();
            break;
        default:
            break;
        }
    }
    // For a list, value stays empty and items holds the content. Code that reads value alone thus
    // sees a property in list form as empty text.
    if (!property.list) {
        checkEscapes(text, escaped, property.line, property.column);
        property.value = escaped ? FakeMachineFormat::unescape(text) : text;
    }

    // Raw and ordinary properties live in separate maps, so the same name once as raw and once as
    // key is no repetition.
    QMap<QString, Property> &names = isRaw ? device.raw : device.properties;
    // The earlier entry has to be looked up before the insert, which overwrites it and would lose
    // its line.
    const auto earlier = names.constFind(key);
    if (earlier != names.cend())
        report(property.line, property.column,
               QStringLiteral("%1 %2 is set again (first at line %3); the library keeps "
                              "only this last value. Remove one of them")
                       .arg(isRaw ? QStringLiteral("raw property") : QStringLiteral("key"),
                            quoted(key))
                       .arg(earlier->line));
    names.insert(key, property);
}

void MachineChecker::checkEscapes(const QString &text, bool escaped, qint64 line, qint64 column)
{
    if (!escaped)
        return;
    qsizetype bad = -1;
    FakeMachineFormat::unescape(text, &bad);
    if (bad >= 0)
        report(line, column,
               QStringLiteral("the escaped text has %1, which is no escape; the library keeps "
                              "the backslash as it is. Write \\\\ for a backslash and "
                              "\\uXXXX (four hex digits) for any other character")
                       .arg(quoted(text.mid(bad, 6))));
}

void MachineChecker::checkDevice(const DeviceEntry &device)
{
    // The keys are checked for the interfaces the list means: a name with a blank after a
    // comma is reported, and its keys are checked as if the blank were not there, so that one
    // run shows every problem of the device.
    QStringList offered;
    const auto interfaces = device.properties.constFind(keyText(Key::Interfaces));
    if (interfaces != device.properties.cend()) {
        checkInterfaces(*interfaces);
        // In text form, simplified() turns line breaks into single blanks before the split, so
        // names may stand on several lines. With "Battery, StorageAccess" the second piece is "
        // StorageAccess": checkInterfaces() reports it, and trimming then lets the storage keys be
        // checked too.
        offered = interfaces->list ? interfaces->items
                                   : interfaces->value.simplified().split(QLatin1Char(','));
        for (QString &name : offered)
            name = name.trimmed();
    }
    const auto offers = [&](DeviceInterface::Type type) {
        return offered.contains(DeviceInterface::typeToString(type));
    };

    // Keys read by two interfaces ("size", "isIgnored") are checked once, by the first rule.
    QSet<QString> checked;
    for (const KeyRule &rule : Corvane::Backends::Fake::keyRules()) {
        // Rules without an interface and rules of interfaces this device does not list are passed
        // over. A value that no offered interface reads is therefore not judged, however odd it
        // looks.
        if (rule.type == DeviceInterface::Unknown || !offers(rule.type))
            continue;
        const QString key = QLatin1String(rule.key);
        if (checked.contains(key))
            continue;
        checked.insert(key);
        const auto property = device.properties.constFind(key);
        if (property == device.properties.cend())
            continue;
        if (property->list)
            checkListForm(key, *property, rule);
        else
            checkValue(key, *property, rule);
        // The container may be a device further down, so it is only noted here and looked up by
        // checkLinks(). A property in list form has an empty value and is not noted.
        if (rule.id == Key::EncryptedContainer && !property->value.isEmpty())
            m_containers.append({property->value, property->line, property->column});
    }
    checkKeyNames(device, offered);

    // A missing key gives a default Property with empty text, which reads as false or as no mount
    // point, so the tests below need no separate test for absence.
    const auto value = [&](Key key) { return device.properties.value(keyText(key)); };
    if (offers(DeviceInterface::StorageAccess)) {
        // An encrypted container that is accessible is unlocked: it has no file path of its
        // own, its clear side is mounted.
        const auto mounted = device.properties.constFind(keyText(Key::Mounted));
        if (mounted != device.properties.cend() && QVariant(mounted->value).toBool()
            && value(Key::MountPoint).value.isEmpty()
            && !QVariant(value(Key::Encrypted).value).toBool())
            report(mounted->line, mounted->column,
                   QStringLiteral("this storage access is mounted but has no \"%1\"; its file "
                                  "path is empty and no path lookup finds it. Add <property "
                                  "key=\"%1\">/PATH</property>")
                           .arg(keyText(Key::MountPoint)));
    }
    if (offers(DeviceInterface::Battery)) {
        const auto current = device.properties.constFind(keyText(Key::CurrentLevel));
        bool fullOk = false;
        const int full = QVariant(value(Key::LastFullLevel).value).toInt(&fullOk);
        // A current level of 50 with a full level that is missing, not a number or 0 is told. A
        // current level of 0 is not, because 0 percent is then what one expects. A current level
        // that is no integer is left out here, as it has no amount to compare.
        if (current != device.properties.cend() && fitsInteger(current->value, KeyKind::Int)
            && QVariant(current->value).toInt() != 0 && (!fullOk || full < 1))
            report(current->line, current->column,
                   QStringLiteral("this battery has a charge level but no full level above 0; "
                                  "its charge percent reads as 0. Add <property "
                                  "key=\"%1\">LEVEL</property> with the level of a full charge")
                           .arg(keyText(Key::LastFullLevel)));
    }
}

// Returns the key that was probably meant, or an empty string when the key is fine or nothing is
// close. Candidates are the keys bound to no interface and those of the offered interfaces, so a
// suggestion is a key this device can use.
QString MachineChecker::nearKey(const QString &key, const QStringList &offered)
{
    QStringList known;
    for (const KeyRule &rule : Corvane::Backends::Fake::keyRules()) {
        if (rule.type == DeviceInterface::Unknown
            || offered.contains(DeviceInterface::typeToString(rule.type)))
            known.append(QLatin1String(rule.key));
    }
    // Any key may be stored as a raw property; only one that is one small typing slip away
    // from a key the device's interfaces read is likely a mistake.
    if (key.size() < 3 || known.contains(key))
        return QString();
    // A difference in case alone is looked for first and accepted from three characters on, as it
    // is a surer sign of a slip than a changed letter. If "size" is a candidate, "Size" leads to
    // it here.
    const auto match = std::find_if(known.cbegin(), known.cend(), [&](const QString &k) {
        return k.compare(key, Qt::CaseInsensitive) == 0;
    });
    if (match != known.cend())
        return *match;
    // One edit changes a short word too much to prove anything, so this needs five characters.
    // With "size" as a candidate, "sizes" is one edit away and gets the suggestion, while "siez"
    // has four characters and gets none. The first candidate in the order of the rules wins.
    if (key.size() >= 5) {
        for (const QString &k : std::as_const(known)) {
            if (editDistance(key, k) <= 1)
                return k;
        }
    }
    return QString();
}

void MachineChecker::checkKeyNames(const DeviceEntry &device, const QStringList &offered)
{
    // Only ordinary properties are looked at. A property written with the raw attribute is raw on
    // purpose and may have a name close to a known key.
    for (auto it = device.properties.cbegin(); it != device.properties.cend(); ++it) {
        const QString &key = it.key();
        const QString suggestion = nearKey(key, offered);
        if (!suggestion.isEmpty())
            report(it->line, it->column,
                   QStringLiteral("key %1 is not read by this device's interfaces; the library "
                                  "keeps it only as a raw property. Did you mean %2? Keys are "
                                  "case-sensitive")
                           .arg(quoted(key), quoted(suggestion)));
    }
}

void MachineChecker::checkLinks()
{
    for (const Reference &container : std::as_const(m_containers)) {
        if (!m_linkIndex.contains(container.udi))
            report(container.line, container.column,
                   QStringLiteral("encryptedContainer %1 names no device of this file; "
                                  "StorageVolume::encryptedContainer() gives an invalid device. "
                                  "Write the udi of the volume that holds this one")
                           .arg(quoted(container.udi)));
    }
    // Parents that name no device, devices that are their own parent, and parent chains that
    // come back to where they started: such devices have no root and no tree reaches them.
    enum State : char { Unseen, Walking, Done };
    // One state for each entry of m_links, by the same index. Walking marks the devices of the
    // current walk only, for each walk ends by setting its whole path to Done.
    QList<char> state(m_links.size(), Unseen);
    for (int start = 0; start < m_links.size(); ++start) {
        const Link &link = m_links.at(start);
        if (!link.hasParent || link.parent.isEmpty())
            continue;
        // These two problems are told before the test of the state. A device that an earlier walk
        // has already passed through would otherwise never have its own parent examined.
        if (!m_linkIndex.contains(link.parent)) {
            report(link.line, link.column,
                   QStringLiteral("parent %1 names no device of this file; the device has a "
                                  "parent that Device::parent() cannot reach. Write the udi of "
                                  "one of the devices here")
                           .arg(quoted(link.parent)));
        } else if (link.parent == link.udi) {
            report(link.line, link.column,
                   QStringLiteral("this device names itself as its parent; it has no root, so "
                                  "a walk up from it never ends. Name another device, or leave "
                                  "the parent out"));
        }
        if (state.at(start) != Unseen)
            continue;
        // Walk up until a device without a parent, one already done, or one on this walk.
        QList<int> path;
        int at = start;
        // The walk stops at -1, which means no parent or a parent that is not in the file, or at a
        // device that has been seen. If that one is Done, its part of the chain was handled by an
        // earlier walk and there is nothing new to tell.
        while (at >= 0 && state.at(at) == Unseen) {
            state[at] = Walking;
            path.append(at);
            const Link &step = m_links.at(at);
            at = step.hasParent && !step.parent.isEmpty() ? m_linkIndex.value(step.parent, -1)
                                                          : -1;
        }
        // Coming back to a device of this same walk proves a cycle. A device that names itself is
        // left out because it has already been told above.
        if (at >= 0 && state.at(at) == Walking && m_links.at(at).parent != m_links.at(at).udi) {
            // The path may lead into the cycle from outside. With A under B, B under C and C under
            // B, a start at A gives the path A, B, C and stops at B again, so first is 1. The
            // message shows "B -> C -> B" and goes to B and C, while A, which is not part of the
            // cycle, gets none.
            const qsizetype first = path.indexOf(at);
            QStringList cycle;
            for (qsizetype i = first; i < path.size(); ++i)
                cycle.append(m_links.at(path.at(i)).udi);
            cycle.append(m_links.at(at).udi);
            for (qsizetype i = first; i < path.size(); ++i) {
                const Link &member = m_links.at(path.at(i));
                report(member.line, member.column,
                       QStringLiteral("parent %1 leads back to this device (%2); the devices "
                                      "of a cycle have no root, so a walk up never ends. Break "
                                      "the cycle: give one of them another parent")
                               .arg(quoted(member.parent), cycle.join(QLatin1String(" -> "))));
            }
        }
        // Marking the whole path keeps later starts from walking it again. Each device is thus
        // walked once, which keeps long chains cheap, and a cycle is told once for each member and
        // not once for each start.
        for (int index : std::as_const(path))
            state[index] = Done;
    }
}

void MachineChecker::checkInterfaces(const Property &property)
{
    static const QStringList known = interfaceNames();
    // A list of items names one type an item, exactly as written.
    const QStringList names = property.list
            ? property.items
            : property.value.simplified().split(QLatin1Char(','));
    for (const QString &name : names) {
        // An exact match is needed, blanks and case included. The tests below go from the most
        // particular cause to the most general, and the first that fits gives the one message for
        // this name.
        if (known.contains(name))
            continue;
        const QString trimmed = name.trimmed();
        QString message;
        // After trimming, an empty piece has no name to look up, so it is handled before the
        // comparisons. Splitting empty text yields one empty piece, so an empty "interfaces" value
        // gets the text-form message as well.
        if (trimmed.isEmpty() && property.list) {
            message = QStringLiteral("the interface list has an empty item; the library ignores "
                                     "it. Remove the item");
        } else if (trimmed.isEmpty()) {
            message = QStringLiteral("the interface list %1 has an empty name (a doubled or "
                                     "trailing comma); the library ignores it. Remove the comma")
                              .arg(quoted(property.value));
        } else if (property.list && known.contains(trimmed)) {
            message = QStringLiteral("interface item %1 has blanks around the name; the library "
                                     "does not offer %2. Write <item>%2</item>")
                              .arg(quoted(name), trimmed);
        } else if (name != trimmed && known.contains(trimmed)) {
            message = QStringLiteral("interface %1 begins with a blank after the comma; the "
                                     "library does not offer %2. Write the list without "
                                     "blanks: %3")
                              .arg(quoted(name), trimmed,
                                   quoted(property.value.simplified().remove(QLatin1Char(' '))));
        } else {
            const auto match = std::find_if(known.cbegin(), known.cend(), [&](const QString &k) {
                return k.compare(trimmed, Qt::CaseInsensitive) == 0;
            });
            message = match != known.cend()
                    ? QStringLiteral("unknown interface %1; names are case-sensitive, the "
                                     "library offers nothing for it. Write %2")
                              .arg(quoted(name), *match)
                    : QStringLiteral("unknown interface %1; the library offers nothing for it. "
                                     "The names are: %2")
                              .arg(quoted(name), known.join(QLatin1String(", ")));
        }
        // The messages for all names point at the property, since neither the items nor the pieces
        // of the text keep a place of their own.
        report(property.line, property.column, message);
    }
}

// A value written as a list of items: each item of a list key is checked as the library takes
// it, neither split nor simplified; any other key reads a list as its default.
void MachineChecker::checkListForm(const QString &key, const Property &property,
                                   const KeyRule &rule)
{
    QStringList bad;
    switch (rule.kind) {
    // Text items may be anything, and interface items have already been judged by
    // checkInterfaces(), so reporting them here would tell them twice.
    case KeyKind::TextList:
    case KeyKind::InterfaceList:
        return;
    case KeyKind::NameList:
    case KeyKind::SimplifiedNameList:
    case KeyKind::IntList: {
        const QStringList names = rule.names ? rule.names->texts() : QStringList();
        for (const QString &item : property.items) {
            // An empty item is bad here: it is no integer and not likely to be a name. This
            // differs from the text form in checkValue(), where an empty piece between two commas
            // is skipped.
            const bool good = rule.kind == KeyKind::IntList ? fitsInteger(item, KeyKind::Int)
                                                            : names.contains(item);
            if (!good)
                bad.append(quoted(item));
        }
        if (bad.isEmpty())
            return;
        report(property.line, property.column,
               rule.kind == KeyKind::IntList
                       ? QStringLiteral("%1 lists the items %2, which the library reads as 0. "
                                        "Write each item as a decimal number")
                                 .arg(key, bad.join(QLatin1String(", ")))
                       : QStringLiteral("%1 lists the items %2, which the library ignores. "
                                        "Write each item as one of: %3 (case-sensitive)")
                                 .arg(key, bad.join(QLatin1String(", ")),
                                      names.join(QLatin1String(", "))));
        return;
    }
    default:
        break;
    }
    // What a list reads as where a single value is read: its one item as text, else nothing.
    QString reads;
    // The kinds left here are read as single values. A boolean reads as false even if its one item
    // is "true", since only plain text keys take the one item of a list. The default covers the
    // number kinds. A Name rule must have its names set, as they are used without a test.
    switch (rule.kind) {
    case KeyKind::Text:
        reads = property.items.size() == 1 ? quoted(property.items.constFirst())
                                           : QStringLiteral("empty text");
        break;
    case KeyKind::Boolean:
        reads = QStringLiteral("false");
        break;
    case KeyKind::DateTime:
        reads = QStringLiteral("no date");
        break;
    case KeyKind::Name:
        reads = QLatin1String(rule.names->fallbackName);
        break;
    default:
        reads = QStringLiteral("0");
        break;
    }
    report(property.line, property.column,
           QStringLiteral("%1 is written as a list, but it is not a list key; the library reads "
                          "it as %2. Write the value as the property's text, without "
                          "form=\"list\"")
                   .arg(key, reads));
}

void MachineChecker::checkValue(const QString &key, const Property &property,
                                const KeyRule &rule)
{
    const QString &text = property.value;
    QString message;

    // Each kind yields at most one message, and the report stands after the switch. The text kinds
    // accept anything, and the interface list has its own check in checkInterfaces().
    switch (rule.kind) {
    case KeyKind::Text:
    case KeyKind::TextList:
    case KeyKind::InterfaceList:
        break;
    case KeyKind::Boolean:
        message = booleanProblem(key, text, [&rule](bool value) {
            return QStringLiteral("%1's %2 is %3")
                    .arg(DeviceInterface::typeToString(rule.type), QLatin1String(rule.property),
                         value ? QStringLiteral("true") : QStringLiteral("false"));
        });
        break;
    case KeyKind::Int:
    case KeyKind::LongLong:
    case KeyKind::ULongLong:
        if (!fitsInteger(text, rule.kind))
            message = QStringLiteral("%1 %2 is not %3 in decimal; the library reads it as 0. "
                                     "Write a decimal number such as 42")
                              .arg(key, quoted(text), rangeName(rule.kind));
        break;
    case KeyKind::Technology: {
        const int lowest = Corvane::Backends::Fake::lowestTechnology();
        const int highest = Corvane::Backends::Fake::highestTechnology();
        // Two cases are kept apart because they read differently: text that is no integer becomes
        // 0, while an integer outside the range stays as it is and gives a technology without a
        // name.
        if (!fitsInteger(text, KeyKind::Int)) {
            message = QStringLiteral("technology %1 is not a decimal integer; the library reads "
                                     "it as 0 (UnknownTechnology). Write a number from %2 to %3")
                              .arg(quoted(text))
                              .arg(lowest)
                              .arg(highest);
        } else if (const int value = QVariant(text).toInt(); value < lowest || value > highest) {
            message = QStringLiteral("technology %1 is no Battery::Technology value; the "
                                     "battery reports a technology without a name. Write a "
                                     "number from %2 (unknown) to %3")
                              .arg(quoted(text))
                              .arg(lowest)
                              .arg(highest);
        }
        break;
    }
    case KeyKind::Double: {
        bool ok = false;
        // The conversion does not follow the user's locale, so 11.4 is good on every machine and
        // 11,4 is told.
        QVariant(text).toDouble(&ok);
        if (!ok)
            message = QStringLiteral("%1 %2 is not a number; the library reads it as 0. Write "
                                     "a decimal number with a point, such as 11.4")
                              .arg(key, quoted(text));
        break;
    }
    case KeyKind::DateTime:
        // Text goes through QVariant as ISO 8601, so a date such as 02.01.2024 gives an invalid
        // value and is told.
        if (!QVariant(text).toDateTime().isValid())
            message = QStringLiteral("%1 %2 is not a date and time; the library reads it as no "
                                     "date. Write ISO 8601, such as 2024-01-02T03:04:05")
                              .arg(key, quoted(text));
        break;
    case KeyKind::Name: {
        const QStringList names = rule.names->texts();
        if (!names.contains(text))
            message = QStringLiteral("%1 %2 is not a %3 name; the library reads it as %4. "
                                     "Write one of: %5 (case-sensitive)")
                              .arg(key, quoted(text), QLatin1String(rule.names->what),
                                   QLatin1String(rule.names->fallbackName),
                                   names.join(QLatin1String(", ")));
        break;
    }
    case KeyKind::NameList:
    case KeyKind::SimplifiedNameList:
    case KeyKind::IntList: {
        // A NameList is split as it stands, while the other two kinds first have runs of white
        // space made into single blanks. A blank beside a comma survives that and stays part of
        // the piece.
        const QString list = rule.kind == KeyKind::NameList ? text : text.simplified();
        const QStringList names = rule.names ? rule.names->texts() : QStringList();
        QStringList bad;
        for (const QString &item : list.split(QLatin1Char(','))) {
            // Empty pieces are no mistake here, so "1,,2" is judged as 1 and 2, and empty text
            // gives no message at all.
            if (item.isEmpty())
                continue;
            const bool good = rule.kind == KeyKind::IntList ? fitsInteger(item, KeyKind::Int)
                                                            : names.contains(item);
            if (!good)
                bad.append(quoted(item));
        }
        if (bad.isEmpty())
            break;
        // The entries in bad are already quoted, so index 1 and size - 2 are the first and last
        // characters of the piece itself. Empty pieces were skipped above, so the shortest entry
        // is three characters long, such as 'x', and both indexes are valid.
        const bool blanks = std::any_of(bad.cbegin(), bad.cend(), [](const QString &item) {
            return item.at(1).isSpace() || item.at(item.size() - 2).isSpace();
        });
        if (rule.kind == KeyKind::IntList) {
            message = QStringLiteral("%1 lists %2, which the library reads as 0. Write decimal "
                                     "numbers separated by bare commas")
                              .arg(key, bad.join(QLatin1String(", ")));
        } else {
            message = QStringLiteral("%1 lists %2, which the library ignores%3. Write %4 names "
                                     "separated by bare commas: %5 (case-sensitive)")
                              .arg(key, bad.join(QLatin1String(", ")),
                                   blanks ? QStringLiteral(" (a blank around a comma is part "
                                                           "of the name)")
                                          : QString(),
                                   QLatin1String(rule.names->what),
                                   names.join(QLatin1String(", ")));
        }
        break;
    }
    }

    if (!message.isEmpty())
        report(property.line, property.column, message);
}
