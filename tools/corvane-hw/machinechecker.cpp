/*
 * Finds the places in a fake machine XML file that the library would ignore, drop or misread, and
 * explains each with its line and column. check() parses the file and walks the root's children;
 * readDevice() reports structural mistakes and stores each usable device. Only when all of them
 * are stored does checkDevice() examine parents, interfaces and property values, so a parent may
 * stand after its child. The raw lines in m_lines let position() find where a tag starts, and
 * m_udiIndex maps a udi to its slot in m_devices. Problems collect in m_problems and are sorted by
 * place at the end.
 */
#include "machinechecker.h"

#include "devicedescription.h"
#include "machinerules.h"

#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QSet>
#include <QtCore/QVariant>
#include <QtXml/QDomDocument>
#include <QtXml/QDomElement>

#include <algorithm>
#include <limits>

using MachineRules::Kind;

namespace {

const QString fakeRoot = QStringLiteral("/org/nembra/corvane/fakehw");

QString quoted(const QString &text)
{
    // Exactly one quote goes on each side; the blank test in checkValue() counts on that when it
    // looks at the second and the second-last character.
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// The integer conversions of the fake backend: text that is not a decimal integer of the
// key's range reads as 0.
bool fitsInteger(const QString &text, Kind kind)
{
    bool ok = false;
    const QVariant value(text);
    // Unsigned values need a conversion of their own, as those above 2^63 - 1 do not fit a
    // qlonglong. A negative number fails here.
    if (kind == Kind::ULongLong) {
        value.toULongLong(&ok);
        return ok;
    }
    const qlonglong number = value.toLongLong(&ok);
    if (!ok)
        return false;
    // Text is parsed as 64 bits first and then narrowed by kind: 3000000000 is fine as LongLong
    // but too large for Int, while 12.5 has already failed above.
    return kind == Kind::LongLong
            || (number >= std::numeric_limits<int>::min()
                && number <= std::numeric_limits<int>::max());
}

QString rangeName(Kind kind)
{
    switch (kind) {
    case Kind::LongLong:
        return QStringLiteral("a 64-bit integer");
    case Kind::ULongLong:
        return QStringLiteral("a non-negative 64-bit integer");
    default:
        return QStringLiteral("a 32-bit integer");
    }
}

} // namespace

// False means that the file could not be opened, and only then is m_error set. True says that the
// check ran, not that the file has no problems; malformed XML also returns true, with its single
// problem in the list.
bool MachineChecker::check(const QString &fileName)
{
    // Results of an earlier run are dropped, so one checker can examine several files in turn.
    m_problems.clear();
    m_devices.clear();
    m_udiIndex.clear();

    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = file.errorString();
        return false;
    }
    const QByteArray content = file.readAll();
    m_lines = QString::fromUtf8(content).split(QLatin1Char('\n'));

    QDomDocument document;
    QString message;
    int line = 0;
    int column = 0;
    // With namespace processing off, tagName() gives the tag as written in the file, including a
    // prefix.
    if (!document.setContent(content, false, &message, &line, &column)) {
        report(line, column,
               QStringLiteral("the file is not well-formed XML (%1); the library loads no "
                              "device at all from it. Fix the XML at this place")
                       .arg(message));
        // The parser's own position is reported, and without a complete document there are no
        // devices to look at.
        return true;
    }

    const QDomElement root = document.documentElement();
    // The root's tag name is not tested; it only appears in messages.
    for (QDomNode node = root.firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QDomElement element = node.toElement();
        // Comments and processing instructions are skipped silently, while text and CDATA are
        // reported because their content is lost.
        if (element.isNull()) {
            if (node.isText() || node.isCDATASection())
                report(node, QStringLiteral("text directly inside <%1> is ignored; only "
                                            "<device> elements count there")
                                     .arg(root.tagName()));
            continue;
        }
        if (element.tagName() == QLatin1String("device")) {
            readDevice(element);
            continue;
        }
        report(element,
               element.tagName().compare(QLatin1String("device"), Qt::CaseInsensitive) == 0
                       ? QStringLiteral("<%1> is ignored: the tag name is case-sensitive; "
                                        "write <device>")
                                 .arg(element.tagName())
                       : QStringLiteral("<%1> is ignored; only <device> elements directly "
                                        "inside the root element describe devices")
                                 .arg(element.tagName()));
        // Devices hidden under a wrong element are lost as well, so each gets its own report.
        reportNestedDevices(element);
    }

    // A second pass, as the parent test needs the udi of each stored device, including those
    // further down the file.
    for (const DeviceEntry &device : std::as_const(m_devices))
        checkDevice(device);

    // The two passes find problems out of file order. The stable sort keeps problems at the same
    // place in the order in which they were found.
    std::stable_sort(m_problems.begin(), m_problems.end(),
                     [](const Problem &a, const Problem &b) {
                         return a.line != b.line ? a.line < b.line : a.column < b.column;
                     });
    return true;
}

void MachineChecker::report(const QDomNode &node, const QString &message)
{
    int line = 0;
    int column = 0;
    position(node, &line, &column);
    report(line, column, message);
}

void MachineChecker::report(int line, int column, const QString &message)
{
    m_problems.append({line, column, message});
}

void MachineChecker::position(const QDomNode &node, int *line, int *column) const
{
    *line = node.lineNumber();
    *column = node.columnNumber();
    // Other nodes keep the place given by the parser; only elements have a start tag to search
    // for.
    if (!node.isElement())
        return;
    // Walk back from the '>' of the start tag to its '<'; attribute values cannot hold '<'.
    for (int l = *line - 1; l >= 0 && l < m_lines.size(); --l) {
        const QString &text = m_lines.at(l);
        // On the tag's last line the search starts at the reported column, turned into a
        // zero-based index and limited to the line's length, so that a later tag on the same line
        // is not taken. Earlier lines are searched from their end.
        const int from = l == *line - 1 ? std::min<int>(*column - 1, text.size() - 1)
                                        : text.size() - 1;
        // An empty line gives -1, which lastIndexOf() would take as counting from the end, hence
        // the guard.
        const int at = from >= 0 ? text.lastIndexOf(QLatin1Char('<'), from) : -1;
        if (at >= 0) {
            *line = l + 1;
            *column = at + 1;
            return;
        }
    }
}

// Reports <device> elements at any depth below the given node. The node itself is not reported;
// callers do that where needed.
void MachineChecker::reportNestedDevices(const QDomNode &parent)
{
    for (QDomNode node = parent.firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QDomElement element = node.toElement();
        if (element.isNull())
            continue;
        if (element.tagName() == QLatin1String("device"))
            report(element, QStringLiteral("this <device> inside <%1> is ignored; only devices "
                                           "directly inside the root element count. Move it "
                                           "out, next to the other devices")
                                    .arg(parent.toElement().tagName()));
        // The search goes on inside a reported device too, as it may hold further ones.
        reportNestedDevices(element);
    }
}

// Gathers one top-level device with its properties, reporting on the way what the library would
// pass over. A device without properties is not stored, so a parent property that names it is
// later reported as naming no device.
void MachineChecker::readDevice(const QDomElement &element)
{
    DeviceEntry device;
    device.udi = element.attribute(QStringLiteral("udi"));
    position(element, &device.line, &device.column);

    // A missing udi reads as empty text, which would also fail the prefix test; the else branch
    // keeps one mistake from giving two messages.
    if (!element.hasAttribute(QStringLiteral("udi"))) {
        report(device.line, device.column,
               QStringLiteral("this device has no udi attribute; the library gives it the "
                              "empty UDI, which no Device handle reaches. Add "
                              "udi=\"%1/NAME\"")
                       .arg(fakeRoot));
    } else if (!device.udi.startsWith(fakeRoot)) {
        report(device.line, device.column,
               QStringLiteral("udi %1 is outside %2; the library loads the device but no "
                              "Device handle reaches it. Start the udi with %2/")
                       .arg(quoted(device.udi), fakeRoot));
    }

    for (QDomNode node = element.firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QDomElement child = node.toElement();
        if (child.isNull()) {
            if (node.isText() || node.isCDATASection())
                report(node, QStringLiteral("text directly inside <device> is ignored; write "
                                            "it as <property key=\"KEY\">TEXT</property>"));
            continue;
        }
        if (child.tagName() == QLatin1String("device")) {
            report(child, QStringLiteral("this <device> inside another device is ignored; "
                                         "devices are not nested: move it next to its parent "
                                         "and name the parent in its \"parent\" property"));
            continue;
        }
        if (child.tagName() != QLatin1String("property")) {
            report(child, QStringLiteral("<%1> inside a device is ignored; write "
                                         "<property key=\"KEY\">VALUE</property>")
                                  .arg(child.tagName()));
            reportNestedDevices(child);
            continue;
        }
        reportNestedDevices(child);

        Property property;
        // text() joins the text of all nested elements: a<b>c</b> gives "ac".
        property.value = child.text();
        position(child, &property.line, &property.column);
        const QString key = child.attribute(QStringLiteral("key"));
        // A property without a key is still stored, under the empty key, so it counts as a
        // property when the device is tested for having none.
        if (!child.hasAttribute(QStringLiteral("key")))
            report(property.line, property.column,
                   QStringLiteral("this property has no key attribute; the library stores it "
                                  "under the empty key, where nothing reads it. Add "
                                  "key=\"KEY\""));
        // The lookup has to come before insert(), which replaces the stored property and with it
        // the line quoted in the message.
        const auto earlier = device.properties.constFind(key);
        if (earlier != device.properties.cend())
            report(property.line, property.column,
                   QStringLiteral("key %1 is set again (first at line %2); the library keeps "
                                  "only this last value. Remove one of them")
                           .arg(quoted(key))
                           .arg(earlier->line));
        device.properties.insert(key, property);
    }

    // Returning here keeps the udi out of m_udiIndex, so such a device neither replaces an earlier
    // one nor counts as a duplicate.
    if (device.properties.isEmpty()) {
        report(device.line, device.column,
               QStringLiteral("this device has no <property>; the library makes no device of "
                              "it. Add at least <property key=\"name\">NAME</property>"));
        return;
    }

    const auto earlier = m_udiIndex.constFind(device.udi);
    if (earlier != m_udiIndex.cend()) {
        // The later device takes over the earlier one's slot, which keeps the index in m_udiIndex
        // valid and keeps the dropped device out of checkDevice(). The message must be built
        // before the assignment, as first.line changes with it.
        DeviceEntry &first = m_devices[*earlier];
        report(device.line, device.column,
               QStringLiteral("udi %1 is already used at line %2; the library keeps only this "
                              "later device and drops the earlier one. Give each device its "
                              "own udi")
                       .arg(quoted(device.udi))
                       .arg(first.line));
        first = device;
        return;
    }
    // The size before append() is the slot that the device will get: the third stored device has
    // index 2.
    m_udiIndex.insert(device.udi, int(m_devices.size()));
    m_devices.append(device);
}

// Expects m_udiIndex to be complete. Values are examined only for keys that belong to an interface
// the device offers; without an interfaces property only the parent is checked.
void MachineChecker::checkDevice(const DeviceEntry &device)
{
    const auto parent = device.properties.constFind(QStringLiteral("parent"));
    // An empty parent value counts as having no parent.
    if (parent != device.properties.cend() && !parent->value.isEmpty()
        && !m_udiIndex.contains(parent->value)) {
        report(parent->line, parent->column,
               QStringLiteral("parent %1 names no device of this file; the device has a parent "
                              "that Device::parent() cannot reach. Write the udi of one of the "
                              "devices here")
                       .arg(quoted(parent->value)));
    }

    QSet<QString> offered;
    const auto interfaces = device.properties.constFind(QStringLiteral("interfaces"));
    if (interfaces != device.properties.cend()) {
        checkInterfaces(*interfaces);
        // Blanks after commas survive: "A, B" splits into "A" and " B". The second matches no
        // rule, so the keys of B go unchecked, while checkInterfaces() reports the name itself.
        // Both methods must split the list in the same way.
        const QStringList names = interfaces->value.simplified().split(QLatin1Char(','));
        offered = QSet<QString>(names.cbegin(), names.cend());
    }

    // Keys read by two interfaces ("size", "isIgnored") are checked once, by the first rule.
    QSet<QString> checked;
    const QList<MachineRules::KeyRule> &rules = MachineRules::keyRules();
    // The position is needed and not just the rule, because checkValue() looks the rule up by
    // index. The order of keyRules() decides which rule handles a shared key.
    for (int i = 0; i < rules.size(); ++i) {
        if (!offered.contains(rules.at(i).interfaceName) || checked.contains(rules.at(i).key))
            continue;
        checked.insert(rules.at(i).key);
        const auto property = device.properties.constFind(rules.at(i).key);
        // An absent key is no problem; only values that are written down get checked.
        if (property != device.properties.cend())
            checkValue(rules.at(i).key, *property, i);
    }
}

// Reports each unusable name separately, all at the position of the property. The tests run from
// the most specific cause to the general one, so each name gets one message.
void MachineChecker::checkInterfaces(const Property &property)
{
    QStringList known;
    const QList<Corvane::DeviceInterface::Type> types = DeviceDescription::allTypes();
    for (Corvane::DeviceInterface::Type type : types)
        known.append(Corvane::DeviceInterface::typeToString(type));
    const QStringList names = property.value.simplified().split(QLatin1Char(','));
    for (const QString &name : names) {
        if (known.contains(name))
            continue;
        // The trimmed copy only serves to find the cause. With "A, B" and a known B, the name " B"
        // is unknown but its trimmed form is not, so the message blames the blank and suggests
        // 'A,B'.
        const QString trimmed = name.trimmed();
        QString message;
        if (trimmed.isEmpty()) {
            message = QStringLiteral("the interface list %1 has an empty name (a doubled or "
                                     "trailing comma); the library ignores it. Remove the comma")
                              .arg(quoted(property.value));
        } else if (name != trimmed && known.contains(trimmed)) {
            message = QStringLiteral("interface %1 begins with a blank after the comma; the "
                                     "library does not offer %2. Write the list without "
                                     "blanks: %3")
                              .arg(quoted(name), trimmed,
                                   quoted(property.value.simplified().remove(QLatin1Char(' '))));
        } else {
            // Looks for a name that differs only in case, so the message can give the right
            // spelling instead of the whole list.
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
        report(property.line, property.column, message);
    }
}

// Tests one value against the rule at ruleIndex, which must be a valid position in keyRules().
// Each branch only fills in the message, and an empty one at the end means that the value is fine.
void MachineChecker::checkValue(const QString &key, const Property &property, int ruleIndex)
{
    const MachineRules::KeyRule &rule = MachineRules::keyRules().at(ruleIndex);
    const QString &text = property.value;
    QString message;

    switch (rule.kind) {
    case Kind::Text:
        break;
    case Kind::Boolean: {
        static const QStringList plain = {QStringLiteral("true"), QStringLiteral("false"),
                                          QStringLiteral("1"), QStringLiteral("0")};
        // Case does not matter, so TRUE passes. Other text is reported with the value it is read
        // as: "yes" counts as true, empty text as false.
        if (!plain.contains(text, Qt::CaseInsensitive)) {
            const bool value = QVariant(text).toBool();
            message = QStringLiteral("%1 %2 reads as %3 (only empty text, 0 and false read as "
                                     "false). Write true or false")
                              .arg(key, quoted(text),
                                   value ? QStringLiteral("true") : QStringLiteral("false"));
        }
        break;
    }
    case Kind::Int:
    case Kind::LongLong:
    case Kind::ULongLong:
        if (!fitsInteger(text, rule.kind))
            message = QStringLiteral("%1 %2 is not %3 in decimal; the library reads it as 0. "
                                     "Write a decimal number such as 42")
                              .arg(key, quoted(text), rangeName(rule.kind));
        break;
    case Kind::Technology:
        // Text that is no integer and a number outside the range get different messages, since the
        // first reads as 0 while the second keeps its value. The range test can rely on toInt(),
        // as the text is known to fit by then.
        if (!fitsInteger(text, Kind::Int)) {
            message = QStringLiteral("technology %1 is not a decimal integer; the library reads "
                                     "it as 0 (UnknownTechnology). Write a number from 0 to 6")
                              .arg(quoted(text));
        } else if (const int value = QVariant(text).toInt(); value < 0 || value > 6) {
            message = QStringLiteral("technology %1 is no Battery::Technology value; the "
                                     "battery reports a technology without a name. Write a "
                                     "number from 0 (unknown) to 6")
                              .arg(quoted(text));
        }
        break;
    case Kind::Double: {
        bool ok = false;
        // Only the success flag matters. The conversion does not follow the user's locale, so 11,4
        // fails where 11.4 passes.
        QVariant(text).toDouble(&ok);
        if (!ok)
            message = QStringLiteral("%1 %2 is not a number; the library reads it as 0. Write "
                                     "a decimal number with a point, such as 11.4")
                              .arg(key, quoted(text));
        break;
    }
    case Kind::DateTime:
        if (!QVariant(text).toDateTime().isValid())
            message = QStringLiteral("%1 %2 is not a date and time; the library reads it as no "
                                     "date. Write ISO 8601, such as 2024-01-02T03:04:05")
                              .arg(key, quoted(text));
        break;
    case Kind::Name:
        if (!rule.names.contains(text))
            message = QStringLiteral("%1 %2 is not a %3 name; the library reads it as %4. "
                                     "Write one of: %5 (case-sensitive)")
                              .arg(key, quoted(text), rule.what, rule.fallback,
                                   rule.names.join(QLatin1String(", ")));
        break;
    case Kind::NameList:
    case Kind::SimplifiedNameList:
    case Kind::IntList: {
        // A NameList is split as written, so a blank at either end becomes part of a name. The
        // other two kinds lose outer blanks first, but one next to a comma stays in each case.
        const QString list = rule.kind == Kind::NameList ? text : text.simplified();
        QStringList bad;
        for (const QString &item : list.split(QLatin1Char(','))) {
            // Empty items, as from a doubled comma, are passed over without a report.
            if (item.isEmpty())
                continue;
            const bool good = rule.kind == Kind::IntList ? fitsInteger(item, Kind::Int)
                                                         : rule.names.contains(item);
            if (!good)
                bad.append(quoted(item));
        }
        if (bad.isEmpty())
            break;
        // The items already carry their quotes, so the text itself runs from index 1 to size - 2.
        // For "' b'" index 1 is the blank, which adds the hint to the message. Empty items were
        // skipped above, so index 1 is a character of the name.
        const bool blanks = std::any_of(bad.cbegin(), bad.cend(), [](const QString &item) {
            return item.at(1).isSpace() || item.at(item.size() - 2).isSpace();
        });
        if (rule.kind == Kind::IntList) {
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
                                   rule.what, rule.names.join(QLatin1String(", ")));
        }
        break;
    }
    }

    // All bad items of a list share this one report, placed at the property's start tag.
    if (!message.isEmpty())
        report(property.line, property.column, message);
}
