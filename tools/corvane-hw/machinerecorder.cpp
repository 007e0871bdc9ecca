// SPDX-License-Identifier: MIT
#include "machinerecorder.h"

#include "devicedescription.h"

#include "machinechecker.h"
#include "recordanonymizer.h"

#include "backends/fake/fakedevice.h"
#include "backends/fake/fakekeys.h"
#include "devicemanager_p.h"
#include "ifaces/devicemanager.h"
#include "interfacetype_p.h"

#include <corvane/genericinterface.h>
#include <corvane/interfaces/storagevolume.h>

#include <QtCore/QBuffer>
#include <QtCore/QDateTime>
#include <QtCore/QLocale>
#include <QtCore/QSet>
#include <QtCore/QUrl>
#include <QtCore/QXmlStreamWriter>

#include <algorithm>
#include <iterator>
#include <memory>

using Corvane::Device;
using Corvane::DeviceInterface;
using Corvane::Backends::Fake::FakeDevice;
using Corvane::Backends::Fake::Key;
using Corvane::Backends::Fake::KeyKind;
using Corvane::Backends::Fake::KeyRule;
using Corvane::Backends::Fake::keyRule;
using Corvane::Backends::Fake::keyRules;
using Corvane::Backends::Fake::keyText;

namespace {

bool isTimestamp(Key key)
{
    return key == Key::TimeDetected || key == Key::TimeMediaDetected;
}

// What the fake answers for a facade property of type when its device holds keys: the
// answer of a scratch device that no manager knows.
QVariant fakeAnswer(const QMap<QString, QString> &keys, DeviceInterface::Type type,
                    const char *property)
{
    QMap<QString, QVariant> values;
    for (auto it = keys.cbegin(); it != keys.cend(); ++it)
        values.insert(it.key(), it.value());
    FakeDevice device(DeviceDescription::fakeRoot() + QStringLiteral("/probe"), values);
    QObject *backend = device.makeInterface(type);
    const Corvane::InterfaceType *row = Corvane::InterfaceType::find(type);
    if (!backend || !row)
        return QVariant();
    // The facade owns the backend object from here on.
    const std::unique_ptr<DeviceInterface> facade(row->createFacade(backend));
    return facade ? facade->property(property) : QVariant();
}

QString listText(const QStringList &items)
{
    return items.join(QLatin1Char(','));
}

// The text of a name table entry for value, an empty text when value is what any other text
// reads as, or a null string when no text reads as value.
QString nameText(const KeyRule &rule, int value)
{
    for (const auto &name : *rule.names) {
        if (name.value == value)
            return QLatin1String(name.text);
    }
    return value == rule.names->fallback ? QStringLiteral("") : QString();
}

// The comma list of the names of the bits of flags; bits without a name are left out (the
// recorder's check of the answers tells of them).
QString flagsText(const KeyRule &rule, int flags)
{
    QStringList names;
    for (const auto &name : *rule.names) {
        if (name.value && (flags & name.value) == name.value)
            names.append(QLatin1String(name.text));
    }
    return names.isEmpty() ? QStringLiteral("") : listText(names);
}

// The text of the key of rule that makes the fake answer answer, or a null string when the
// answer has no such text. The answer is what the source's facade gives for rule.property.
QString keyTextFor(const KeyRule &rule, const QVariant &answer)
{
    switch (rule.id) {
    case Key::CurrentLevel:
        // The fake's charge is currentLevel out of lastFullLevel.
        return QString::number(answer.toInt());
    case Key::LastFullLevel:
        return QStringLiteral("100");
    case Key::AccessMethod: {
        // A camera of the fake has exactly one protocol.
        const QStringList protocols = answer.toStringList();
        return protocols.size() == 1 ? protocols.constFirst() : QString();
    }
    case Key::GphotoSupport: {
        const QStringList drivers = answer.toStringList();
        if (drivers.isEmpty())
            return QStringLiteral("false");
        return drivers == QStringList{QStringLiteral("gphoto")} ? QStringLiteral("true")
                                                                : QString();
    }
    default:
        break;
    }

    switch (rule.kind) {
    case KeyKind::Text:
        if (answer.metaType().id() == QMetaType::QUrl)
            return answer.toUrl().toString();
        return answer.toString().isNull() ? QStringLiteral("") : answer.toString();
    case KeyKind::Boolean:
        return answer.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case KeyKind::Int:
    case KeyKind::LongLong:
    case KeyKind::Technology:
        return QString::number(answer.toLongLong());
    case KeyKind::ULongLong:
        return QString::number(answer.toULongLong());
    case KeyKind::Double:
        return QString::number(answer.toDouble(), 'g', QLocale::FloatingPointShortest);
    case KeyKind::DateTime: {
        const QDateTime time = answer.toDateTime();
        return time.isValid() ? time.toString(Qt::ISODateWithMs) : QStringLiteral("");
    }
    case KeyKind::Name:
        return nameText(rule, answer.toInt());
    case KeyKind::NameList:
    case KeyKind::SimplifiedNameList:
        return flagsText(rule, answer.toInt());
    case KeyKind::TextList:
        return listText(answer.toStringList());
    case KeyKind::IntList: {
        QStringList numbers;
        const QVariantList items = answer.toList();
        for (const QVariant &item : items)
            numbers.append(QString::number(item.toInt()));
        return listText(numbers);
    }
    case KeyKind::InterfaceList:
        break;
    }
    return QString();
}

QString answerText(const QVariant &answer)
{
    if (answer.canConvert<QStringList>() && answer.metaType().id() == QMetaType::QStringList)
        return QLatin1Char('[') + answer.toStringList().join(QLatin1String(", ")) + QLatin1Char(']');
    if (answer.metaType().id() == QMetaType::QVariantList
        || answer.metaType() == QMetaType::fromType<QList<int>>()) {
        QStringList items;
        for (const QVariant &item : answer.toList())
            items.append(item.toString());
        return QLatin1Char('[') + items.join(QLatin1String(", ")) + QLatin1Char(']');
    }
    if (answer.metaType().id() == QMetaType::QDateTime)
        return answer.toDateTime().toString(Qt::ISODateWithMs);
    return answer.toString();
}

// Text that a machine file cannot hold as it is: characters XML 1.0 does not allow, and white
// space alone, which the reader drops.
QString unwritableReason(const QString &text)
{
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        if ((code < 0x20 && code != u'\t' && code != u'\n' && code != u'\r') || code == 0xfffe
            || code == 0xffff)
            return QStringLiteral("it holds a control character, which XML cannot carry");
    }
    if (!text.isEmpty() && text.trimmed().isEmpty())
        return QStringLiteral("it is only white space, which the machine-file reader drops");
    return QString();
}

QList<DeviceInterface::Type> offeredTypes(const Device &device)
{
    QList<DeviceInterface::Type> types;
    for (const Corvane::InterfaceType &row : Corvane::InterfaceType::all()) {
        if (row.type != DeviceInterface::GenericInterface && device.isDeviceInterface(row.type))
            types.append(row.type);
    }
    return types;
}

} // namespace

MachineRecorder::MachineRecorder() = default;

QString MachineRecorder::recordedUdi(const QString &udi)
{
    const QList<QObject *> backends = Corvane::DeviceManagerPrivate::self()->backends();
    for (QObject *object : backends) {
        auto *backend = qobject_cast<Corvane::Ifaces::DeviceManager *>(object);
        if (!backend)
            continue;
        const QString root = backend->udiRoot();
        if (root == DeviceDescription::fakeRoot() || !udi.startsWith(root))
            continue;
        const QString rest = udi.mid(root.size());
        if (rest.isEmpty())
            return DeviceDescription::fakeRoot() + QStringLiteral("/computer");
        if (rest.startsWith(QLatin1Char('/')))
            return DeviceDescription::fakeRoot() + rest;
    }
    return udi;
}

void MachineRecorder::loss(const QString &udi, const QString &what, const QString &why)
{
    m_losses.append({udi, what, why});
}

void MachineRecorder::setIdentity(Device &device, Properties &keys)
{
    // A key that already reads as the value stays as it is, an absent one included.
    const QString udi = recordedUdi(device.udi());
    const auto keep = [&](Key key, const QString &value) {
        m_canonical.insert(udi + QLatin1Char('\n') + keyText(key), value);
        if (keys.value(keyText(key)) == value)
            return;
        if (value.isEmpty())
            keys.remove(keyText(key));
        else
            keys.insert(keyText(key), value);
    };
    keep(Key::Name, device.product());
    keep(Key::Vendor, device.vendor());
    keep(Key::Parent, device.parentUdi().isEmpty() ? QString() : recordedUdi(device.parentUdi()));

    // The source's own list stays when the fake reads it as the same types.
    const QList<DeviceInterface::Type> offered = offeredTypes(device);
    QStringList names;
    for (DeviceInterface::Type type : offered)
        names.append(DeviceInterface::typeToString(type));
    m_canonical.insert(udi + QLatin1Char('\n') + keyText(Key::Interfaces), listText(names));
    const QString interfacesKey = keyText(Key::Interfaces);
    if (keys.contains(interfacesKey)) {
        QMap<QString, QVariant> values{{interfacesKey, keys.value(interfacesKey)}};
        const FakeDevice probe(DeviceDescription::fakeRoot() + QStringLiteral("/probe"), values);
        const bool same = std::all_of(
                Corvane::InterfaceType::all().cbegin(), Corvane::InterfaceType::all().cend(),
                [&](const Corvane::InterfaceType &row) {
                    return row.type == DeviceInterface::GenericInterface
                            || probe.hasInterface(row.type) == offered.contains(row.type);
                });
        if (!same)
            keep(Key::Interfaces, listText(names));
    } else {
        keep(Key::Interfaces, listText(names));
    }

    // The source's icon, when the fake's rules would draw another one for the device.
    QMap<QString, QVariant> drawn{{interfacesKey, keys.value(interfacesKey)},
                                  {keyText(Key::Parent), keys.value(keyText(Key::Parent))}};
    const FakeDevice probe(DeviceDescription::fakeRoot() + QStringLiteral("/probe"), drawn);
    keep(Key::Icon, probe.icon() == device.icon() ? QString() : device.icon());
}

// Makes the keys of type answer what the source's facade answers: a key of the source that
// already does is kept, an absent one that reads right stays absent, and any other is set to
// the text the fake reads as the answer.
void MachineRecorder::fitInterface(Device &device, DeviceInterface::Type type, Properties &keys)
{
    const QObject *facade = device.asDeviceInterface(type);
    if (!facade)
        return;
    for (const KeyRule &rule : keyRules()) {
        if (rule.type != type || !rule.property)
            continue;
        if (!m_timestamps && isTimestamp(rule.id)) {
            keys.remove(QLatin1String(rule.key));
            continue;
        }
        const QVariant answer = facade->property(rule.property);
        const QString text = keyTextFor(rule, answer);
        if (!text.isNull())
            m_canonical.insert(recordedUdi(device.udi()) + QLatin1Char('\n') + QLatin1String(rule.key), text);
        if (fakeAnswer(keys, type, rule.property) == answer)
            continue;
        if (text.isNull())
            continue; // verify() tells of it
        keys.insert(QLatin1String(rule.key), text);
        if (rule.id == Key::CurrentLevel)
            keys.insert(keyText(Key::LastFullLevel), keyTextFor(keyRule(Key::LastFullLevel), answer));
    }
}

// Tells of every facade property the keys do not give back. Keys shared by two interfaces
// ("size" of a drive and of a volume) can leave one of them wrong.
void MachineRecorder::verify(Device &device, const QString &udi, const Properties &keys)
{
    if (const auto *volume = device.as<Corvane::StorageVolume>()) {
        const Device container = volume->encryptedContainer();
        if (container.isValid())
            loss(udi, QStringLiteral("StorageVolume.encryptedContainer"),
                 QStringLiteral("the source names %1; a volume of the fake names no container")
                         .arg(recordedUdi(container.udi())));
    }
    for (DeviceInterface::Type type : offeredTypes(device)) {
        const QObject *facade = device.asDeviceInterface(type);
        if (!facade)
            continue;
        QSet<QByteArray> checked;
        for (const KeyRule &rule : keyRules()) {
            if (rule.type != type || !rule.property || checked.contains(rule.property))
                continue;
            checked.insert(rule.property);
            if (!m_timestamps && isTimestamp(rule.id))
                continue;
            const QVariant answer = facade->property(rule.property);
            const QVariant fake = fakeAnswer(keys, type, rule.property);
            if (fake == answer)
                continue;
            loss(udi, DeviceInterface::typeToString(type) + QLatin1Char('.')
                         + QLatin1String(rule.property),
                 QStringLiteral("the source answers %1, the recording %2")
                         .arg(answerText(answer), answerText(fake)));
        }
    }
}

// Leaves out raw properties that a machine file cannot hold, and those that the checker
// would take for a misspelt key of the device's interfaces.
void MachineRecorder::dropRaw(const QString &udi, Properties &keys)
{
    const QStringList offered = keys.value(keyText(Key::Interfaces)).simplified().split(QLatin1Char(','));
    for (auto it = keys.begin(); it != keys.end();) {
        QString why = unwritableReason(it.value());
        if (why.isEmpty()) {
            const QString near = MachineChecker::nearKey(it.key(), offered);
            if (!near.isEmpty())
                why = QStringLiteral("its name is so close to the key '%1' that 'check' would "
                                     "report it as a slip")
                              .arg(near);
        }
        if (why.isEmpty()) {
            ++it;
            continue;
        }
        loss(udi, QStringLiteral("raw property ") + it.key(), why);
        it = keys.erase(it);
    }
}

MachineRecorder::Properties MachineRecorder::recordDevice(Device &device)
{
    const QString udi = recordedUdi(device.udi());
    Properties keys;
    Properties raw;
    if (const auto *generic = device.as<Corvane::GenericInterface>()) {
        const QMap<QString, QVariant> all = generic->allProperties();
        for (auto it = all.cbegin(); it != all.cend(); ++it) {
            // A fake device adds an absent key with no value when it is read: no key at all.
            if (it.value().isValid())
                raw.insert(it.key(), it.value().toString());
        }
    }
    keys = raw;
    if (!m_timestamps) {
        keys.remove(keyText(Key::TimeDetected));
        keys.remove(keyText(Key::TimeMediaDetected));
    }

    setIdentity(device, keys);
    for (DeviceInterface::Type type : offeredTypes(device))
        fitInterface(device, type, keys);
    dropRaw(udi, keys);
    // The reader leaves out a device without any key: an empty name keeps it.
    if (keys.isEmpty())
        keys.insert(keyText(Key::Name), QString());
    verify(device, udi, keys);

    for (auto it = raw.cbegin(); it != raw.cend(); ++it) {
        if (keys.contains(it.key()) && keys.value(it.key()) != it.value())
            loss(udi, QStringLiteral("raw property ") + it.key(),
                 QStringLiteral("the fake reads the key '%1' for its interfaces, so it holds %2 "
                                "instead of %3")
                         .arg(it.key(), keys.value(it.key()), it.value()));
    }
    return keys;
}

QByteArray MachineRecorder::record(const QList<Device> &devices)
{
    m_losses.clear();
    m_canonical.clear();

    // The devices asked for and every ancestor, each once, by recorded UDI.
    QMap<QString, Device> chosen;
    for (Device device : devices) {
        QSet<QString> seen;
        while (device.isValid() && !seen.contains(device.udi())) {
            seen.insert(device.udi());
            chosen.insert(recordedUdi(device.udi()), device);
            if (device.parentUdi().isEmpty())
                break;
            device = Device(device.parentUdi());
        }
    }

    QMap<QString, Properties> machine;
    for (auto it = chosen.begin(); it != chosen.end(); ++it)
        machine.insert(it.key(), recordDevice(it.value()));

    QList<QPair<QString, QString>> lines;
    QByteArray bytes = machineFile(machine, &lines);

    // A source's own text that reads right may still be one the checker warns of (" smb3 "
    // reads as an unknown share type, as the answer is): such keys get the plain text of the
    // answer, so that the recording checks cleanly.
    bool rewritten = false;
    MachineChecker checker([&](const MachineChecker::Problem &problem) {
        if (problem.line < 1 || problem.line > lines.size())
            return;
        const auto &[udi, key] = lines.at(problem.line - 1);
        const auto text = m_canonical.constFind(udi + QLatin1Char('\n') + key);
        if (key.isEmpty() || text == m_canonical.cend() || machine[udi].value(key) == *text)
            return;
        loss(udi, QStringLiteral("raw property ") + key,
             QStringLiteral("the source's text '%1' reads right but 'check' warns of it; the "
                            "recording holds '%2'")
                     .arg(machine[udi].value(key), *text));
        if (text->isEmpty())
            machine[udi].remove(key);
        else
            machine[udi].insert(key, *text);
        rewritten = true;
    });
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    checker.check(&buffer);
    buffer.close();

    if (m_anonymize) {
        RecordAnonymizer anonymizer;
        for (auto it = machine.cbegin(); it != machine.cend(); ++it)
            anonymizer.collect(it.key(), it.value());
        QMap<QString, Properties> hidden;
        for (auto it = machine.cbegin(); it != machine.cend(); ++it) {
            Properties keys;
            for (auto key = it->cbegin(); key != it->cend(); ++key)
                keys.insert(key.key(), anonymizer.apply(key.key(), key.value()));
            hidden.insert(anonymizer.apply(QString(), it.key()), keys);
        }
        machine = hidden;
        for (Loss &lost : m_losses)
            lost.udi = anonymizer.apply(QString(), lost.udi);
    }
    if (rewritten || m_anonymize)
        bytes = machineFile(machine, &lines);
    return bytes;
}

QByteArray MachineRecorder::machineFile(const QMap<QString, Properties> &machine,
                                        QList<QPair<QString, QString>> *lines)
{
    QByteArray bytes;
    lines->clear();
    lines->append({QString(), QString()});
    qsizetype counted = 0;
    // The device and key written on each line, for the checker's messages.
    const auto mark = [&](const QString &udi, const QString &key) {
        for (; counted < bytes.size(); ++counted) {
            if (bytes.at(counted) == '\n')
                lines->append({udi, QString()});
        }
        if (!lines->isEmpty())
            lines->last() = {udi, key};
    };
    QXmlStreamWriter writer(&bytes);
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(2);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("machine"));
    for (auto it = machine.cbegin(); it != machine.cend(); ++it) {
        writer.writeStartElement(QStringLiteral("device"));
        writer.writeAttribute(QStringLiteral("udi"), it.key());
        // The device's own keys first, as people write them, then the rest by name.
        QStringList names = it->keys();
        static const Key identity[] = {Key::Name, Key::Vendor, Key::Parent, Key::Interfaces};
        for (int i = int(std::size(identity)) - 1; i >= 0; --i) {
            if (names.removeOne(keyText(identity[i])))
                names.prepend(keyText(identity[i]));
        }
        for (const QString &name : std::as_const(names)) {
            writer.writeStartElement(QStringLiteral("property"));
            mark(it.key(), name);
            writer.writeAttribute(QStringLiteral("key"), name);
            writer.writeCharacters(it->value(name));
            writer.writeEndElement();
        }
        writer.writeEndElement();
    }
    writer.writeEndElement();
    writer.writeEndDocument();
    mark(QString(), QString());
    return bytes;
}
