// SPDX-License-Identifier: MIT
#include "commands.h"

#include "devicedescription.h"
#include "machinechecker.h"
#include "machinerecorder.h"
#include "output.h"

#include <Corvane/Device>
#include <Corvane/DeviceNotifier>
#include <Corvane/GenericInterface>
#include <Corvane/Predicate>
#include <Corvane/PredicateParseError>
#include <Corvane/StorageDrive>

#include <QtCore/QEventLoop>
#include <QtCore/QJsonArray>
#include <QtCore/QLoggingCategory>
#include <QtCore/QSet>

#include <algorithm>

using Corvane::Device;
using Corvane::DeviceInterface;

namespace {

// Two lines that show where in a query the parser looked: the query (an excerpt around the
// first mark when it is long, blanks in place of line breaks and tabs) and a caret under each
// of the marks, which are offsets into the query.
QString caretLines(const QString &query, const QList<qsizetype> &marks)
{
    // The excerpt is placed by the first mark alone, so a mark further on than the window gets no
    // caret. With a query of 200 characters and a first mark at 100, begin is 40 and end is 140:
    // offsets 40 to 139 are shown, with dots on both sides.
    constexpr qsizetype before = 60;
    constexpr qsizetype after = 40;
    const qsizetype first = marks.isEmpty() ? 0 : marks.first();
    const qsizetype begin = std::max<qsizetype>(0, first - before);
    const qsizetype end = std::min(query.size(), first + after);
    QString shown = begin > 0 ? QStringLiteral("...") : QString();
    // The caret line starts with as many blanks as the leading dots take, so that both lines count
    // their columns from the same place.
    QString carets(shown.size(), QLatin1Char(' '));
    // The loop runs up to end inclusive, because a mark may sit just behind the last character, as
    // when a query stops too soon. That mark gets its caret before the break, and the break comes
    // before query.at(i), which would be out of range when end is the query's size.
    for (qsizetype i = begin; i <= end; ++i) {
        if (marks.contains(i))
            carets += QLatin1Char('^');
        if (i == end)
            break;
        const QChar c = query.at(i);
        // A character beyond the basic plane is two QChars but one column.
        if (c.isLowSurrogate())
            continue;
        shown += c == u'\t' || c == u'\n' || c == u'\r' ? QChar(u' ') : c;
        // A marked character got its caret at the top of the loop, so only an unmarked one adds a
        // blank here; doing both would push the later carets one column to the right.
        if (!marks.contains(i))
            carets += QLatin1Char(' ');
    }
    if (end < query.size())
        shown += QStringLiteral("...");
    // Without its trailing blanks the text ends right behind the last caret, which lets query()
    // continue that line with what the parser expected.
    while (carets.endsWith(QLatin1Char(' ')))
        carets.chop(1);
    return QStringLiteral("  ") + shown + QStringLiteral("\n  ") + carets;
}

QStringList typeNames()
{
    QStringList names;
    const QList<DeviceInterface::Type> types = DeviceDescription::allTypes();
    for (DeviceInterface::Type type : types)
        names.append(DeviceInterface::typeToString(type));
    return names;
}

// Writes each device as a listing's JSON element.
JsonStream::Producer listProducer(const QList<Device> &devices)
{
    // The list is captured by reference, not copied: it has to outlive the producer. list() and
    // query() pass a local list that lives until they return.
    return [&devices](JsonStream &stream) {
        for (const Device &device : devices)
            stream.element(DeviceDescription::listJson(device));
    };
}

} // namespace

// Only a reference to output is kept, so the Output must live at least as long as this object.
Commands::Commands(Output &output)
    : m_out(output)
{
}

QString Commands::unknownUdiMessage(const QString &udi)
{
    return QStringLiteral("no device '%1' in the machine; run 'corvane-hw list' to see the UDIs")
            .arg(udi);
}

// With a type name the library does the lookup, limited to parentUdi; without one all devices are
// filtered here. An unknown type is a usage error, while a known type that no device has is an
// empty listing and ExitNotFound.
int Commands::list(const QString &typeName, const QString &parentUdi)
{
    QList<Device> devices;
    if (!typeName.isEmpty()) {
        // Looked up among the named types: stringToType() answers -1 for other text, which
        // is no value of the Type enumeration.
        const QList<DeviceInterface::Type> types = DeviceDescription::allTypes();
        const auto found = std::find_if(types.cbegin(), types.cend(), [&](DeviceInterface::Type t) {
            return DeviceInterface::typeToString(t) == typeName;
        });
        if (found == types.cend()) {
            m_out.error(QStringLiteral("unknown interface type '%1'; the types are: %2 "
                                       "(names are case-sensitive, see 'corvane-hw types')")
                                .arg(typeName, typeNames().join(QLatin1String(", "))));
            return ExitUsage;
        }
        devices = Device::listFromType(*found, parentUdi);
    } else {
        // Without a type, parentUdi selects direct children only: a device two levels below it is
        // left out. An empty parentUdi lets every device through.
        const QList<Device> all = Device::allDevices();
        for (const Device &device : all) {
            if (parentUdi.isEmpty() || device.parentUdi() == parentUdi)
                devices.append(device);
        }
    }

    if (m_out.isJson()) {
        m_out.streamedObject({}, QStringLiteral("devices"), listProducer(devices));
    } else {
        for (const Device &device : std::as_const(devices))
            m_out.line(DeviceDescription::listLine(device));
    }
    // An empty result still writes its JSON document, with an empty device array; the exit code is
    // what tells a script that nothing was found.
    return devices.isEmpty() ? ExitNotFound : ExitSuccess;
}

// Sorts the devices into roots and children by parent, then draws each root with what hangs below
// it. Text and JSON share the walk in drawAll and differ only in the draw function, which must
// enter each device it draws into m_drawn: the search for parent cycles relies on that.
int Commands::tree()
{
    QList<Device> devices = Device::allDevices();
    QSet<QString> udis;
    for (const Device &device : std::as_const(devices))
        udis.insert(device.udi());

    // Both members outlive the call. On a second tree() with the same object, leftover children
    // would be listed twice and leftover drawn marks would hide devices.
    m_children.clear();
    m_drawn.clear();
    QList<Device> roots;
    for (const Device &device : std::as_const(devices)) {
        const QString parent = device.parentUdi();
        // A parent that is not among the machine's devices counts as no parent. Otherwise its
        // children would be filed under a UDI that nothing draws, and they would be missing from
        // the roots as well.
        if (parent.isEmpty() || !udis.contains(parent))
            roots.append(device);
        else
            m_children[parent].append(device);
    }

    // Every root, then each parent cycle: a device that is its own parent, or whose parent
    // chain comes back to it, is below no root. Each such cycle is drawn from the first device
    // of the cycle that a walk up from an undrawn device meets, so that the devices hanging
    // below the cycle stay below it.
    const auto drawAll = [&](const std::function<void(Device &, bool, const QString &)> &draw) {
        // The roots have to be drawn before the loop below: only then does a device missing from
        // m_drawn prove that its parent chain ends in a cycle and not in a root.
        for (int i = 0; i < roots.size(); ++i)
            draw(roots[i], i == roots.size() - 1, QString());
        for (const Device &device : std::as_const(devices)) {
            if (m_drawn.contains(device.udi()))
                continue;
            QSet<QString> walked;
            QString at = device.udi();
            // The walk stops at the first UDI it meets twice, which is on the cycle even if the
            // start was not. If A has parent B, B has parent C and C has parent B, a walk from A
            // passes A, B and C and comes back to B. B is drawn as the root, with A and C below
            // it.
            while (!walked.contains(at)) {
                walked.insert(at);
                at = Device(at).parentUdi();
            }
            Device root(at);
            // The note is never empty here, while the roots above pass an empty one; the JSON
            // branch tells a cycle from a plain root by just that.
            draw(root, true,
                 root.parentUdi() == root.udi()
                         ? QStringLiteral("(its own parent)")
                         : QStringLiteral("(in a parent cycle: parent %1)")
                                   .arg(DeviceDescription::shortUdi(root.parentUdi())));
        }
    };
    if (m_out.isJson()) {
        m_out.streamedObject({}, QStringLiteral("devices"), [&](JsonStream &stream) {
            drawAll([&](Device &root, bool, const QString &note) {
                treeJson(stream, root, !note.isEmpty());
            });
        });
    } else {
        drawAll([&](Device &root, bool last, const QString &note) {
            treeLines(root, QString(), last, true, note);
        });
    }
    return devices.isEmpty() ? ExitNotFound : ExitSuccess;
}

// Prints the device's line and then, depth first, its children. For a root, last and indent have
// no effect: it is drawn at the left edge without a connector, and so are the connectors of its
// children.
void Commands::treeLines(Device &device, const QString &indent, bool last, bool root,
                         const QString &note)
{
    // This has to come before the children are looked up: a device that is its own parent is in
    // its own list of children, and would otherwise recurse into itself without end.
    m_drawn.insert(device.udi());
    QString line = root ? QString() : indent + (last ? QStringLiteral("└── ") : QStringLiteral("├── "));
    line += DeviceDescription::shortUdi(device.udi());
    if (!device.product().isEmpty())
        line += QStringLiteral("  \"%1\"").arg(device.product());
    line += QStringLiteral("  [%1]").arg(device.icon());
    const QStringList emblems = device.emblems();
    if (!emblems.isEmpty())
        line += QStringLiteral("[%1]").arg(emblems.join(QLatin1Char(',')));
    const QString state = DeviceDescription::shortState(device);
    if (!state.isEmpty())
        line += QStringLiteral("  ") + state;
    if (!note.isEmpty())
        line += QStringLiteral("  ") + note;
    m_out.line(line);

    // Below a device that has later siblings the vertical bar goes on; below the last one there
    // are only blanks. Both pieces are four columns wide, like the connectors, so each level moves
    // four columns to the right.
    const QString childIndent =
            root ? QString() : indent + (last ? QStringLiteral("    ") : QStringLiteral("│   "));
    // The drawn devices are filtered out before the loop, so that the last position is that of a
    // child which really gets a line, and the closing connector lands on it.
    QList<Device> children = undrawnChildren(device.udi());
    for (qsizetype i = 0; i < children.size(); ++i)
        treeLines(children[i], childIndent, i == children.size() - 1, false, QString());
}

QList<Device> Commands::undrawnChildren(const QString &udi) const
{
    // value() gives an empty list for a device without children and, unlike operator[], adds no
    // entry. The filter works on this copy, and m_children keeps the full lists.
    QList<Device> children = m_children.value(udi);
    children.removeIf([this](const Device &child) { return m_drawn.contains(child.udi()); });
    return children;
}

// The JSON counterpart of treeLines(), with the same rule: the device is marked as drawn before
// its children are looked up, which ends the recursion in a parent cycle.
void Commands::treeJson(JsonStream &stream, Device &device, bool inCycle)
{
    m_drawn.insert(device.udi());
    QJsonObject object = DeviceDescription::listJson(device);
    object.insert(QStringLiteral("icon"), device.icon());
    object.insert(QStringLiteral("emblems"), QJsonArray::fromStringList(device.emblems()));
    // The keys "state", "parentCycle" and "children" are written only when there is something to
    // say, so a reader has to take a missing key as none.
    const QJsonObject state = DeviceDescription::stateJson(device);
    if (!state.isEmpty())
        object.insert(QStringLiteral("state"), state);
    if (inCycle)
        object.insert(QStringLiteral("parentCycle"), true);
    // Each device is the child of one parent only, so none of these is drawn by an earlier
    // sibling, and the device has children exactly when the list is not empty.
    QList<Device> undrawn = undrawnChildren(device.udi());
    if (undrawn.isEmpty()) {
        stream.element(object);
        return;
    }
    // The children are written from inside the callback, each by a recursive call on the nested
    // stream, so the subtree is not first gathered in one QJsonObject.
    stream.element(object, QStringLiteral("children"), [&](JsonStream &children) {
        for (Device &child : undrawn) {
            if (m_drawn.contains(child.udi()))
                continue;
            treeJson(children, child, false);
        }
    });
}

// Gathers the raw properties and leaves the output to showJson() or showText(). An unknown UDI is
// reported as an error in both formats.
int Commands::show(const QString &udi)
{
    Device device(udi);
    if (!device.isValid()) {
        m_out.error(unknownUdiMessage(udi));
        return ExitNotFound;
    }

    // The raw properties come first: reading a facade property adds the keys it reads to the
    // device, and those would show up as empty entries.
    QMap<QString, QVariant> raw;
    // A device without the generic interface leaves the map empty; its properties section is then
    // empty too, and the rest is shown as usual.
    if (auto *generic = device.as<Corvane::GenericInterface>())
        raw = generic->allProperties();

    if (m_out.isJson())
        showJson(device, raw);
    else
        showText(device, raw);
    return ExitSuccess;
}

void Commands::showJson(Device &device, const QMap<QString, QVariant> &raw)
{
    QJsonObject object{{QStringLiteral("udi"), device.udi()},
                       {QStringLiteral("parent"), device.parentUdi()},
                       {QStringLiteral("vendor"), device.vendor()},
                       {QStringLiteral("product"), device.product()},
                       {QStringLiteral("description"), device.description()},
                       {QStringLiteral("icon"), device.icon()},
                       {QStringLiteral("emblems"), QJsonArray::fromStringList(device.emblems())}};
    QJsonObject interfaces;
    const QList<DeviceInterface::Type> types = DeviceDescription::interfaceTypes(device);
    for (DeviceInterface::Type type : types) {
        QJsonObject properties;
        // A type for which the library has no facade keeps its entry, with an empty object as its
        // value, so the list of interfaces stays complete.
        if (const QObject *facade = device.asDeviceInterface(type)) {
            const auto list = DeviceDescription::facadeProperties(facade);
            for (const auto &property : list)
                properties.insert(property.name, property.json);
        }
        interfaces.insert(DeviceInterface::typeToString(type), properties);
    }
    object.insert(QStringLiteral("interfaces"), interfaces);
    QJsonObject properties;
    for (auto it = raw.cbegin(); it != raw.cend(); ++it)
        properties.insert(it.key(), DeviceDescription::rawJson(it.value()));
    object.insert(QStringLiteral("properties"), properties);
    m_out.object(object);
}

void Commands::showText(Device &device, const QMap<QString, QVariant> &raw)
{
    // The name with its colon is padded on the right to 13 columns and one blank follows, so each
    // value starts in column 15; the longest name, "description:", takes 12. The value is filled
    // in last, so a percent sign in it is not taken for a placeholder.
    const auto field = [this](const QString &name, const QString &value) {
        m_out.line(QStringLiteral("%1 %2").arg(name + QLatin1Char(':'), -13).arg(value));
    };
    field(QStringLiteral("udi"), device.udi());
    field(QStringLiteral("parent"), device.parentUdi());
    field(QStringLiteral("vendor"), device.vendor());
    field(QStringLiteral("product"), device.product());
    field(QStringLiteral("description"), device.description());
    field(QStringLiteral("icon"), device.icon());
    field(QStringLiteral("emblems"), device.emblems().join(QLatin1String(", ")));
    const QList<DeviceInterface::Type> types = DeviceDescription::interfaceTypes(device);
    for (DeviceInterface::Type type : types) {
        // The facade may be null. The type then still gets its heading, with a remark in place of
        // the property lines.
        const QObject *facade = device.asDeviceInterface(type);
        const auto list = facade ? DeviceDescription::facadeProperties(facade)
                                 : QList<DeviceDescription::Property>();
        m_out.line(QString());
        m_out.line(DeviceInterface::typeToString(type)
                   + (facade ? QString() : QStringLiteral(" (no facade in this library)")));
        // A first pass finds the longest name, for a table as wide as this interface needs; the
        // negative width given to arg() pads on the right, which aligns the names to the left.
        int width = 0;
        for (const auto &property : list)
            width = qMax(width, int(property.name.size()));
        for (const auto &property : list)
            m_out.line(QStringLiteral("  %1  %2").arg(property.name, -width).arg(property.text));
    }
    m_out.line(QString());
    m_out.line(QStringLiteral("properties"));
    int width = 0;
    for (auto it = raw.cbegin(); it != raw.cend(); ++it)
        width = qMax(width, int(it.key().size()));
    for (auto it = raw.cbegin(); it != raw.cend(); ++it)
        m_out.line(QStringLiteral("  %1  %2")
                           .arg(it.key(), -width)
                           .arg(DeviceDescription::rawText(it.value())));
}

// Parses the text, explains a failure with the place marked, and otherwise lists the devices that
// match. A query that cannot be used gives ExitUsage; a good query without a match gives
// ExitNotFound.
int Commands::query(const QString &text, const QString &parentUdi)
{
    // The parser's own warnings are dropped by the tool's message handler; what went wrong is
    // told here, from the parse's error detail.
    Corvane::PredicateParseError error;
    const Corvane::Predicate predicate = Corvane::Predicate::fromString(text, &error);

    if (!predicate.isValid()) {
        // An invalid predicate without a parse error means that the syntax was fine and a type
        // name was not. There is then no offset to point at, so the caret lines further down are
        // left out.
        const bool parsed = error.error() == Corvane::PredicateParseError::NoParseError;
        const QString why = parsed
                ? QStringLiteral("it names an interface type that does not exist (names are "
                                 "case-sensitive, see 'corvane-hw types')")
                : QStringLiteral("parser: ") + error.message();
        QString message = QStringLiteral("'%1' is not a valid query (%2). See "
                                         "docs/query-language.md for the syntax; for example: "
                                         "[StorageVolume.usage == 'FileSystem' AND IS "
                                         "StorageAccess]")
                                  .arg(text, why);
        if (!parsed) {
            QString where = error.unexpectedToken().isEmpty()
                    ? QStringLiteral("the query ends too soon")
                    : QStringLiteral("unexpected '%1'").arg(error.unexpectedToken());
            const QStringList expected = error.expectedTokens();
            if (expected.size() == 1)
                where += QStringLiteral("; expected ") + expected.first();
            else if (!expected.isEmpty())
                where += QStringLiteral("; expected one of: ") + expected.join(QStringLiteral(", "));
            // The caret line ends with its caret, so the explanation follows on the same line, one
            // blank behind it.
            message += QLatin1Char('\n') + caretLines(text, {error.offset()})
                    + QLatin1Char(' ') + where;
        }
        m_out.error(message);
        return ExitUsage;
    }
    // Characters the scanner skipped: the query ran without them, which is rarely what was meant.
    if (error.skippedCount() > 0)
        m_out.warning(QStringLiteral("the query ran without %1 character(s) that are no part of "
                                     "the query language; remove them or quote them in a "
                                     "string:\n%2")
                              .arg(error.skippedCount())
                              .arg(caretLines(text, error.skippedOffsets())));

    const QList<Device> devices = Device::listFromQuery(predicate, parentUdi);
    if (m_out.isJson()) {
        // The JSON carries the predicate as it was parsed, not the text as typed, so the reader
        // sees the query that really ran.
        m_out.streamedObject({{QStringLiteral("query"), predicate.toString()}},
                             QStringLiteral("devices"), listProducer(devices));
    } else {
        for (const Device &device : devices)
            m_out.line(DeviceDescription::listLine(device));
    }
    return devices.isEmpty() ? ExitNotFound : ExitSuccess;
}

// Looks up the storage access that holds path and gives its UDI and mount point.
int Commands::path(const QString &path)
{
    Device device = Device::storageAccessFromPath(path);
    const QString mountPoint = device.isValid()
            ? DeviceDescription::facadeProperty(device, DeviceInterface::StorageAccess, "filePath")
                      .toString()
            : QString();
    // In JSON a path without a device is an answer with null for both values, and no error is
    // printed; the exit code still says ExitNotFound. Text output reports it as an error.
    if (m_out.isJson()) {
        m_out.object({{QStringLiteral("path"), path},
                      {QStringLiteral("udi"),
                       device.isValid() ? QJsonValue(device.udi()) : QJsonValue::Null},
                      {QStringLiteral("mountPoint"),
                       device.isValid() ? QJsonValue(mountPoint) : QJsonValue::Null}});
    } else if (device.isValid()) {
        m_out.line(QStringLiteral("%1  %2").arg(device.udi(), mountPoint));
    } else {
        m_out.error(QStringLiteral("no storage access holds '%1'; 'corvane-hw query \"IS "
                                   "StorageAccess\"' lists the devices that can be mounted")
                            .arg(path));
    }
    return device.isValid() ? ExitSuccess : ExitNotFound;
}

// Goes through the keys of the Type enumeration itself, so a type added there shows up without a
// change here. Text is printed line by line, while JSON is collected and written as one object at
// the end.
int Commands::types()
{
    const QMetaEnum enumerator = QMetaEnum::fromType<DeviceInterface::Type>();
    QJsonArray array;
    for (int i = 0; i < enumerator.keyCount(); ++i) {
        const auto type = DeviceInterface::Type(enumerator.value(i));
        const QString name = DeviceInterface::typeToString(type);
        const QString description = DeviceInterface::typeDescription(type);
        if (m_out.isJson()) {
            array.append(QJsonObject{{QStringLiteral("value"), int(type)},
                                     {QStringLiteral("name"), name},
                                     {QStringLiteral("description"),
                                      description.isNull() ? QJsonValue(QJsonValue::Null)
                                                           : QJsonValue(description)}});
        } else {
            // The number is right-aligned in 6 columns and the name left-aligned in 21, which puts
            // the description in column 31.
            QString line = QStringLiteral("%1  %2 %3").arg(int(type), 6).arg(name, -21).arg(description);
            // Without a description the line would end in the padding of the name, so the blanks
            // at its end are cut.
            while (line.endsWith(QLatin1Char(' ')))
                line.chop(1);
            m_out.line(line);
        }
    }
    if (m_out.isJson())
        m_out.object({{QStringLiteral("types"), array}});
    return ExitSuccess;
}

// Runs a MachineChecker over the file and closes with a summary. The exit code follows the number
// of problems found, not the number listed: 0 for none, 1 for one or more, 2 for a file that
// cannot be opened.
int Commands::check(const QString &fileName)
{
    // Text lines are printed as the checker finds them; JSON is one document, so it waits.
    QJsonArray array;
    MachineChecker checker([&](const MachineChecker::Problem &problem) {
        if (m_out.isJson())
            array.append(QJsonObject{{QStringLiteral("line"), problem.line},
                                     {QStringLiteral("column"), problem.column},
                                     {QStringLiteral("message"), problem.message}});
        else
            m_out.line(QStringLiteral("%1:%2:%3: %4")
                               .arg(fileName)
                               .arg(problem.line)
                               .arg(problem.column)
                               .arg(problem.message));
    });
    if (!checker.check(fileName)) {
        m_out.error(QStringLiteral("cannot read '%1': %2; pass the path of a machine file")
                            .arg(fileName, checker.errorString()));
        return ExitUsage;
    }
    const int count = checker.problemCount();
    // The checker counts each problem but passes on a limited number. With 10250 found and 10000
    // listed, 250 are unlisted: the JSON gets that number under "unlisted", and the text asks for
    // another run.
    const int unlisted = count - checker.listedCount();
    if (m_out.isJson()) {
        QJsonObject report{{QStringLiteral("file"), fileName}, {QStringLiteral("problems"), array}};
        if (unlisted > 0)
            report.insert(QStringLiteral("unlisted"), unlisted);
        m_out.object(report);
    } else if (count == 0) {
        m_out.line(QStringLiteral("%1: no problems found; the library reads every device as "
                                  "written")
                           .arg(fileName));
    } else if (unlisted > 0) {
        m_out.line(QStringLiteral("%1: %2 problem(s) found; the first %3 by place are listed. "
                                  "Fix those and check again to see the rest")
                           .arg(fileName)
                           .arg(count)
                           .arg(MachineChecker::maxListed));
    } else {
        m_out.line(QStringLiteral("%1: %2 problem(s) found").arg(fileName).arg(count));
    }
    return count == 0 ? ExitSuccess : ExitNotFound;
}

// Asks the drive's backend for a safe removal and blocks in a local event loop until the outcome
// is known. A UDI that names no drive is refused before anything is requested.
int Commands::remove(const QString &udi)
{
    Device device(udi);
    if (!device.isValid()) {
        m_out.error(unknownUdiMessage(udi));
        return ExitNotFound;
    }
    auto *drive = device.as<Corvane::StorageDrive>();
    if (!drive) {
        // A volume is removed with the drive it is on.
        Device above = device.parent();
        while (above.isValid() && !above.isDeviceInterface(DeviceInterface::StorageDrive))
            above = above.parent();
        m_out.error(above.isValid()
                            ? QStringLiteral("'%1' is no drive; it is on the drive '%2': run "
                                             "'corvane-hw remove %2'")
                                      .arg(udi, DeviceDescription::shortUdi(above.udi()))
                            : QStringLiteral("'%1' is no drive; 'corvane-hw list --type "
                                             "StorageDrive' lists the drives that can be "
                                             "removed")
                                      .arg(udi));
        return ExitNotFound;
    }

    // The outcome, or the drive's disappearance: a drive that powers off may leave before its
    // backend's answer arrives.
    QEventLoop loop;
    // These flags record which signal came, since the loop alone cannot tell. The error starts as
    // NoError, so a drive that disappears without an answer counts as removed.
    bool finished = false;
    bool gone = false;
    Corvane::ErrorType error = Corvane::NoError;
    QString message;
    // Both connections have to be made before safelyRemove() is called, or an answer given during
    // that call would be lost. With the loop as their context they end with it, as do the local
    // variables that the lambdas refer to.
    QObject::connect(drive, &Corvane::StorageDrive::safelyRemoveDone, &loop,
                     [&](Corvane::ErrorType e, const QVariant &data) {
                         finished = true;
                         error = e;
                         message = data.toString();
                         loop.quit();
                     });
    QObject::connect(Corvane::DeviceNotifier::instance(), &Corvane::DeviceNotifier::deviceRemoved,
                     &loop, [&](const QString &removed) {
                         // The notifier tells of every device that leaves, for instance the
                         // volumes of this drive; only the drive itself ends the wait.
                         if (removed != udi)
                             return;
                         gone = true;
                         loop.quit();
                     });
    if (!drive->safelyRemove()) {
        m_out.error(QStringLiteral("cannot safely remove '%1': the backend refused the request "
                                   "(a removal of the drive is under way, the device is broken, "
                                   "or the backend cannot remove drives)")
                            .arg(udi));
        return ExitNotFound;
    }
    // A signal that arrived during safelyRemove() called quit() on a loop that was not running
    // yet, which has no effect. Entering the loop after that would mean waiting for a signal that
    // has already passed.
    if (!finished && !gone)
        loop.exec();

    // From here on only udi and the copied results are used, not the drive: it may have left the
    // machine by now.
    const bool removed = error == Corvane::NoError;
    const QString name =
            QLatin1String(QMetaEnum::fromType<Corvane::ErrorType>().valueToKey(int(error)));
    // Once the backend has accepted the request, JSON reports a failure as part of its object,
    // with the error's name and description; a refused request or an unknown UDI is an error
    // message in either format.
    if (m_out.isJson()) {
        QJsonObject object{{QStringLiteral("udi"), udi}, {QStringLiteral("removed"), removed}};
        if (!removed) {
            object.insert(QStringLiteral("error"), name);
            object.insert(QStringLiteral("errorDescription"), Corvane::errorDescription(error));
            if (!message.isEmpty())
                object.insert(QStringLiteral("errorData"), message);
        }
        m_out.object(object);
    } else if (removed) {
        m_out.line(QStringLiteral("%1: removed safely; it can be unplugged now").arg(udi));
    } else {
        m_out.error(QStringLiteral("cannot safely remove '%1': %2 (%3)%4")
                            .arg(udi, Corvane::errorDescription(error), name,
                                 message.isEmpty() ? QString() : QStringLiteral(": ") + message));
    }
    return removed ? ExitSuccess : ExitNotFound;
}

// Writes the chosen devices as a machine file, to standard output or to a file, and then tells
// what the recording could not keep. Such losses do not change the exit code: it stays ExitSuccess
// once the output is written.
int Commands::record(const RecordOptions &options)
{
    QList<Device> devices;
    if (options.query.isEmpty()) {
        devices = Device::allDevices();
    } else {
        devices = Device::listFromQuery(options.query);
        // Only a query without a match stops the command. Without a query an empty machine is
        // recorded like any other.
        if (devices.isEmpty()) {
            m_out.error(QStringLiteral("no device matches '%1', so nothing was recorded; try "
                                       "corvane-hw query \"%1\"")
                                .arg(options.query));
            return ExitNotFound;
        }
    }

    MachineRecorder recorder;
    // The options have to be set before record(), which does the work, and losses() is read after
    // it.
    recorder.setAnonymize(options.anonymize);
    recorder.setTimestamps(options.timestamps);
    const QByteArray machine = recorder.record(devices);
    // Counts the opening device tags in the finished XML, so the number told is that of the
    // devices written. The blank in the search text keeps a longer tag name that starts the same
    // way from being counted.
    const int count = int(machine.count("<device "));

    if (options.outputFile.isEmpty()) {
        // Standard output now holds the machine itself. For that reason the JSON report further
        // down is written only when the machine went to a file.
        m_out.raw(machine);
    } else {
        QString error;
        if (!MachineRecorder::save(options.outputFile, machine, &error)) {
            m_out.error(QStringLiteral("cannot write '%1': %2; pass --output with a file in a "
                                       "folder you can write to")
                                .arg(options.outputFile, error));
            return ExitOutput;
        }
    }

    // What the fake cannot give back, once per kind of value, with one device as example.
    QMap<QString, QList<MachineRecorder::Loss>> byWhat;
    const QList<MachineRecorder::Loss> losses = recorder.losses();
    // Grouping by the kind of value turns a loss shared by many devices into one note. A list
    // exists only because a loss was appended to it, so constFirst() below has an element to
    // return.
    for (const MachineRecorder::Loss &loss : losses)
        byWhat[loss.what].append(loss);
    QJsonArray lost;
    for (auto it = byWhat.cbegin(); it != byWhat.cend(); ++it) {
        const MachineRecorder::Loss &first = it->constFirst();
        // A JSON report has room for every loss of every device. In the other cases, JSON output
        // without a file included, each kind gets one note that names a single device: 12 devices
        // with the same loss give one line with the number 12.
        if (m_out.isJson() && !options.outputFile.isEmpty()) {
            for (const MachineRecorder::Loss &loss : *it)
                lost.append(QJsonObject{{QStringLiteral("udi"), loss.udi},
                                        {QStringLiteral("value"), loss.what},
                                        {QStringLiteral("why"), loss.why}});
            continue;
        }
        m_out.note(it->size() == 1
                           ? QStringLiteral("%1 of %2 is not recorded as the source has it: %3")
                                     .arg(it.key(), first.udi, first.why)
                           : QStringLiteral("%1 is not recorded as the source has it on %2 "
                                            "devices; on %3: %4")
                                     .arg(it.key())
                                     .arg(it->size())
                                     .arg(first.udi, first.why));
    }
    if (!options.outputFile.isEmpty()) {
        if (m_out.isJson())
            m_out.object({{QStringLiteral("file"), options.outputFile},
                          {QStringLiteral("devices"), count},
                          {QStringLiteral("lost"), lost}});
        else
            m_out.note(QStringLiteral("recorded %1 device(s) into %2; 'corvane-hw check %2' "
                                      "reads it as the library does")
                               .arg(count)
                               .arg(options.outputFile));
    }
    return ExitSuccess;
}
