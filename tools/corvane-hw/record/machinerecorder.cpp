// SPDX-License-Identifier: MIT
#include "machinerecorder.h"

#include "devicedescription.h"

#include "machinechecker.h"
#include "recordanonymizer.h"

#include "backends/fake/fakedevice.h"
#include "backends/fake/fakedeviceinterface.h"
#include "backends/fake/fakefilename.h"
#include "backends/fake/fakekeys.h"
#include "backends/fake/fakemachineformat.h"
#include "devicemanager_p.h"
#include "contracts/devicemanager.h"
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
using Corvane::Backends::Fake::FakeDeviceInterface;
using Corvane::Backends::Fake::FakeMachineFormat;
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

// Keys that take the place of another key for one interface when present: a drive's size
// beside its volume's, a storage access's ignore flag beside its volume's, a camera's lists
// beside its one access method and gphoto flag. They are written only where the other key
// cannot give the answer.
bool isOwnKey(Key key)
{
    return key == Key::DriveOwnSize || key == Key::AccessOwnIgnored
            || key == Key::CameraProtocols || key == Key::CameraDrivers;
}

FakeDevice probeDevice(const QMap<QString, QVariant> &keys)
{
    return FakeDevice(DeviceDescription::fakeRoot() + QStringLiteral("/probe"), keys);
}

// What the fake answers for a facade property of type when its device holds keys: the
// answer of a scratch device that no manager knows.
QVariant fakeAnswer(const QMap<QString, QVariant> &keys, DeviceInterface::Type type,
                    const char *property)
{
    FakeDevice device = probeDevice(keys);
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

// The comma list of the names of the bits of flags, the first name of each value; bits
// without a name are left out (the recorder's check of the answers tells of them).
QString flagsText(const KeyRule &rule, int flags)
{
    QStringList names;
    int covered = 0;
    for (const auto &name : *rule.names) {
        if (name.value && (flags & name.value) == name.value
            && (covered & name.value) != name.value) {
            names.append(QLatin1String(name.text));
            covered |= name.value;
        }
    }
    return names.isEmpty() ? QStringLiteral("") : listText(names);
}

// A list as the text of a comma list where that splits back into the same items, else as the
// items themselves (the list form).
QVariant listValue(const QStringList &items)
{
    const QString text = listText(items);
    if (!items.isEmpty()
        && FakeDeviceInterface::toList(text, FakeDeviceInterface::Simplify) == items)
        return text;
    return items;
}

// The value of the key of rule that makes the fake answer answer (a text, or the items of a
// list), or an invalid value when the answer has no such value. The answer is what the
// source's facade gives for rule.property.
QVariant keyValueFor(const KeyRule &rule, const QVariant &answer)
{
    switch (rule.id) {
    case Key::CurrentLevel:
        // The fake's charge is currentLevel out of lastFullLevel.
        return QString::number(answer.toInt());
    case Key::LastFullLevel:
        return QStringLiteral("100");
    case Key::AccessMethod: {
        // Without its lists, a camera of the fake has exactly one protocol.
        const QStringList protocols = answer.toStringList();
        return protocols.size() == 1 ? QVariant(protocols.constFirst()) : QVariant();
    }
    case Key::GphotoSupport: {
        const QStringList drivers = answer.toStringList();
        if (drivers.isEmpty())
            return QStringLiteral("false");
        return drivers == QStringList{QStringLiteral("gphoto")} ? QVariant(QStringLiteral("true"))
                                                                : QVariant();
    }
    default:
        break;
    }

    const auto text = [](const QString &value) {
        return value.isNull() ? QVariant() : QVariant(value);
    };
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
        return text(nameText(rule, answer.toInt()));
    case KeyKind::NameList:
    case KeyKind::SimplifiedNameList:
        return text(flagsText(rule, answer.toInt()));
    case KeyKind::TextList:
        return listValue(answer.toStringList());
    case KeyKind::IntList: {
        QStringList numbers;
        const QVariantList items = answer.toList();
        for (const QVariant &item : items)
            numbers.append(QString::number(item.toInt()));
        // A comma list always has an item; no speed at all is a list of no items.
        return numbers.isEmpty() ? QVariant(QStringList()) : QVariant(listText(numbers));
    }
    case KeyKind::InterfaceList:
        break;
    }
    return QVariant();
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

QList<DeviceInterface::Type> offeredTypes(const Device &device)
{
    QList<DeviceInterface::Type> types;
    for (const Corvane::InterfaceType &row : Corvane::InterfaceType::all()) {
        if (row.type != DeviceInterface::GenericInterface && device.isDeviceInterface(row.type))
            types.append(row.type);
    }
    return types;
}

// The interface names that the "interfaces" key of keys gives.
QStringList offeredNames(const QMap<QString, QVariant> &keys)
{
    const QVariant list = keys.value(keyText(Key::Interfaces));
    return list.metaType().id() == QMetaType::QStringList
            ? list.toStringList()
            : list.toString().simplified().split(QLatin1Char(','));
}

// Whether the value of key may carry a name, a serial or a path: text the fake reads as text,
// and raw properties, but no number, boolean or name of a table.
bool isFreeText(const QString &key, const QStringList &offered)
{
    for (const KeyRule &rule : keyRules()) {
        if (key != QLatin1String(rule.key))
            continue;
        if (rule.type != DeviceInterface::Unknown
            && !offered.contains(DeviceInterface::typeToString(rule.type)))
            continue;
        return rule.kind == KeyKind::Text || rule.kind == KeyKind::TextList;
    }
    return true;
}

} // namespace

MachineRecorder::MachineRecorder() = default;

bool MachineRecorder::save(const QString &name, const QByteArray &recording, QString *error)
{
    return Corvane::Backends::Fake::FakeFileName::save(name, recording, error);
}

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
        if (keys.value(keyText(key)).toString() == value
            && keys.value(keyText(key)).metaType().id() != QMetaType::QStringList)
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
        const FakeDevice probe = probeDevice({{interfacesKey, keys.value(interfacesKey)}});
        const bool same = std::all_of(
                Corvane::InterfaceType::all().cbegin(), Corvane::InterfaceType::all().cend(),
                [&](const Corvane::InterfaceType &row) {
                    return row.type == DeviceInterface::GenericInterface
                            || probe.hasInterface(row.type) == offered.contains(row.type);
                });
        if (same)
            return;
    }
    keep(Key::Interfaces, listText(names));
}

// The description and the icon, where the fake's own (the product, and an icon from the
// interface types) differ from the source's. A source's own key that reads as the answer stays
// as the source has it; one that does not goes to the raw namespace (keepRaw()).
void MachineRecorder::setPresentation(Device &device, Properties &keys)
{
    const QString udi = recordedUdi(device.udi());
    const auto fit = [&](Key key, const QString &answer, QString (FakeDevice::*derived)() const) {
        const QVariant own = keys.take(keyText(key));
        m_canonical.insert(udi + QLatin1Char('\n') + keyText(key), answer);
        if (own.metaType().id() == QMetaType::QString && own.toString() == answer)
            keys.insert(keyText(key), own);
        else if ((probeDevice(keys).*derived)() != answer)
            keys.insert(keyText(key), answer);
    };
    fit(Key::Description, device.description(), &FakeDevice::description);
    fit(Key::Icon, device.icon(), &FakeDevice::icon);
}

// Makes the keys of type answer what the source's facade answers: a key of the source that
// already does is kept, an absent one that reads right stays absent, and any other is set to
// the value the fake reads as the answer. The keys that take another key's place are fitted
// apart (ownKeys), once every interface has had its keys: only an answer that the keys shared
// with other interfaces cannot give needs them.
void MachineRecorder::fitInterface(Device &device, DeviceInterface::Type type, Properties &keys,
                                   bool ownKeys)
{
    const QObject *facade = device.asDeviceInterface(type);
    if (!facade)
        return;
    for (const KeyRule &rule : keyRules()) {
        if (rule.type != type || !rule.property || isOwnKey(rule.id) != ownKeys
            || rule.id == Key::EncryptedContainer)
            continue;
        if (!m_timestamps && isTimestamp(rule.id)) {
            keys.remove(QLatin1String(rule.key));
            continue;
        }
        const QVariant answer = facade->property(rule.property);
        const QVariant value = keyValueFor(rule, answer);
        if (value.isValid() && !ownKeys)
            m_canonical.insert(recordedUdi(device.udi()) + QLatin1Char('\n')
                                       + QLatin1String(rule.key),
                               value);
        if (fakeAnswer(keys, type, rule.property) == answer)
            continue;
        if (!value.isValid())
            continue; // verify() tells of it
        keys.insert(QLatin1String(rule.key), value);
        if (rule.id == Key::CurrentLevel)
            keys.insert(keyText(Key::LastFullLevel),
                        keyValueFor(keyRule(Key::LastFullLevel), answer));
    }
}

void MachineRecorder::fitContainer(Device &device, Properties &keys)
{
    const auto *volume = device.as<Corvane::StorageVolume>();
    if (!volume)
        return;
    const Device container = volume->encryptedContainer();
    if (container.isValid())
        keys.insert(keyText(Key::EncryptedContainer), recordedUdi(container.udi()));
    else
        keys.remove(keyText(Key::EncryptedContainer));
}

// Keeps every raw property of the source: as a key where the keys leave it as the source has
// it, else in the raw namespace. A raw property that 'check' would take for a slip of a key
// ("MAJOR" for "major") moves to the raw namespace too.
void MachineRecorder::keepRaw(const QString &udi, const Properties &source, Recorded &recorded)
{
    const QStringList offered = offeredNames(recorded.keys);
    for (auto it = source.cbegin(); it != source.cend(); ++it) {
        const QString &name = it.key();
        if (!m_timestamps
            && (name == keyText(Key::TimeDetected) || name == keyText(Key::TimeMediaDetected)))
            continue;
        if (!FakeMachineFormat::isAttributeText(name)) {
            recorded.keys.remove(name);
            loss(udi, QStringLiteral("raw property ") + name,
                 QStringLiteral("its name holds a control character, which no attribute of XML "
                                "can carry"));
            continue;
        }
        const auto held = recorded.keys.constFind(name);
        const bool same = held != recorded.keys.cend() && *held == it.value();
        if (same && MachineChecker::nearKey(name, offered).isEmpty())
            continue;
        if (same)
            recorded.keys.remove(name);
        recorded.raw.insert(name, it.value());
    }
}

// Tells of every answer the recording does not give back: facade properties, the encrypted
// container, the presentation and the raw properties.
void MachineRecorder::verify(Device &device, const QString &udi, const Properties &source,
                             const Recorded &recorded)
{
    const Properties &keys = recorded.keys;
    const FakeDevice probe(DeviceDescription::fakeRoot() + QStringLiteral("/probe"),
                           Corvane::Backends::Fake::FakePropertyStore(keys),
                           Corvane::Backends::Fake::FakePropertyStore(recorded.raw));
    if (probe.description() != device.description())
        loss(udi, QStringLiteral("description"),
             QStringLiteral("the source answers %1, the recording %2")
                     .arg(device.description(), probe.description()));
    if (probe.icon() != device.icon())
        loss(udi, QStringLiteral("icon"),
             QStringLiteral("the source answers %1, the recording %2")
                     .arg(device.icon(), probe.icon()));
    if (const auto *volume = device.as<Corvane::StorageVolume>()) {
        const Device container = volume->encryptedContainer();
        const QString expected = container.isValid() ? recordedUdi(container.udi()) : QString();
        const QString recordedContainer = keys.value(keyText(Key::EncryptedContainer)).toString();
        if (recordedContainer != expected)
            loss(udi, QStringLiteral("StorageVolume.encryptedContainer"),
                 QStringLiteral("the source names %1, the recording %2")
                         .arg(expected, recordedContainer));
    }
    for (DeviceInterface::Type type : offeredTypes(device)) {
        const QObject *facade = device.asDeviceInterface(type);
        if (!facade)
            continue;
        QSet<QByteArray> checked;
        for (const KeyRule &rule : keyRules()) {
            if (rule.type != type || !rule.property || checked.contains(rule.property)
                || rule.id == Key::EncryptedContainer)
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
    for (auto it = source.cbegin(); it != source.cend(); ++it) {
        if (!m_timestamps
            && (it.key() == keyText(Key::TimeDetected)
                || it.key() == keyText(Key::TimeMediaDetected)))
            continue;
        if (!FakeMachineFormat::isAttributeText(it.key()))
            continue; // told of already
        const QVariant replayed = probe.genericProperty(it.key());
        if (replayed != it.value())
            loss(udi, QStringLiteral("raw property ") + it.key(),
                 QStringLiteral("the source holds %1, the recording %2")
                         .arg(answerText(it.value()), answerText(replayed)));
    }
}

MachineRecorder::Recorded MachineRecorder::recordDevice(Device &device)
{
    const QString udi = recordedUdi(device.udi());
    Properties source;
    if (const auto *generic = device.as<Corvane::GenericInterface>()) {
        const QMap<QString, QVariant> all = generic->allProperties();
        for (auto it = all.cbegin(); it != all.cend(); ++it) {
            // A fake device adds an absent key with no value when it is read: no key at all.
            // A list of items stays a list; any other value is kept as its text.
            if (!it.value().isValid())
                continue;
            source.insert(it.key(), it.value().metaType().id() == QMetaType::QStringList
                                  ? it.value()
                                  : QVariant(it.value().toString()));
        }
    }
    Recorded recorded;
    Properties &keys = recorded.keys;
    keys = source;
    if (!m_timestamps) {
        keys.remove(keyText(Key::TimeDetected));
        keys.remove(keyText(Key::TimeMediaDetected));
    }

    setIdentity(device, keys);
    const QList<DeviceInterface::Type> types = offeredTypes(device);
    for (DeviceInterface::Type type : types)
        fitInterface(device, type, keys, false);
    for (DeviceInterface::Type type : types)
        fitInterface(device, type, keys, true);
    fitContainer(device, keys);
    setPresentation(device, keys);
    keepRaw(udi, source, recorded);
    // The reader leaves out a device without any property: an empty name keeps it.
    if (keys.isEmpty() && recorded.raw.isEmpty())
        keys.insert(keyText(Key::Name), QString());
    verify(device, udi, source, recorded);
    return recorded;
}

QByteArray MachineRecorder::record(const QList<Device> &devices)
{
    m_losses.clear();
    m_canonical.clear();

    // The devices asked for, every ancestor and every encrypted container they name, each
    // once, by recorded UDI, so that every device a recorded one names is in the file.
    QMap<QString, Device> chosen;
    QList<Device> pending = devices;
    while (!pending.isEmpty()) {
        Device device = pending.takeFirst();
        QSet<QString> seen;
        while (device.isValid() && !seen.contains(device.udi())) {
            seen.insert(device.udi());
            const QString udi = recordedUdi(device.udi());
            if (chosen.contains(udi))
                break;
            chosen.insert(udi, device);
            if (const auto *volume = device.as<Corvane::StorageVolume>()) {
                const Device container = volume->encryptedContainer();
                if (container.isValid())
                    pending.append(container);
            }
            if (device.parentUdi().isEmpty())
                break;
            device = Device(device.parentUdi());
        }
    }

    QMap<QString, Recorded> machine;
    for (auto it = chosen.begin(); it != chosen.end(); ++it) {
        if (!FakeMachineFormat::isAttributeText(it.key())) {
            loss(it.key(), QStringLiteral("device"),
                 QStringLiteral("its udi holds a control character, which no attribute of XML "
                                "can carry"));
            continue;
        }
        machine.insert(it.key(), recordDevice(it.value()));
    }

    QList<QPair<QString, QString>> lines;
    QByteArray bytes = machineFile(machine, &lines);

    // A source's own text that reads right may still be one the checker warns of (" smb3 "
    // reads as an unknown share type, as the answer is): such keys get the plain value of the
    // answer, and the source's text moves to the raw namespace, so that the recording checks
    // cleanly and GenericInterface still shows the source's text.
    bool rewritten = false;
    MachineChecker checker([&](const MachineChecker::Problem &problem) {
        if (problem.line < 1 || problem.line > lines.size())
            return;
        const auto &[udi, key] = lines.at(problem.line - 1);
        const auto value = m_canonical.constFind(udi + QLatin1Char('\n') + key);
        Recorded &device = machine[udi];
        if (key.isEmpty() || value == m_canonical.cend() || device.keys.value(key) == *value)
            return;
        if (!device.raw.contains(key))
            device.raw.insert(key, device.keys.value(key));
        if (value->toString().isEmpty() && value->metaType().id() != QMetaType::QStringList)
            device.keys.remove(key);
        else
            device.keys.insert(key, *value);
        rewritten = true;
    });
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    checker.check(&buffer);
    buffer.close();

    if (m_anonymize)
        anonymize(machine);
    if (rewritten || m_anonymize)
        bytes = machineFile(machine, &lines);
    return bytes;
}

void MachineRecorder::anonymize(QMap<QString, Recorded> &machine)
{
    const auto texts = [](const Properties &properties) {
        QMap<QString, QString> result;
        for (auto it = properties.cbegin(); it != properties.cend(); ++it)
            result.insert(it.key(), it.value().metaType().id() == QMetaType::QStringList
                                            ? listText(it.value().toStringList())
                                            : it.value().toString());
        return result;
    };
    RecordAnonymizer anonymizer;
    for (auto it = machine.cbegin(); it != machine.cend(); ++it) {
        anonymizer.collect(it.key(), texts(it->keys));
        anonymizer.collect(it.key(), texts(it->raw));
    }
    anonymizer.finish();

    const auto hide = [&](const QString &key, const QVariant &value) -> QVariant {
        if (value.metaType().id() != QMetaType::QStringList)
            return anonymizer.apply(key, value.toString());
        QStringList items = value.toStringList();
        for (QString &item : items)
            item = anonymizer.apply(key, item);
        return items;
    };
    QMap<QString, Recorded> hidden;
    for (auto it = machine.cbegin(); it != machine.cend(); ++it) {
        const QStringList offered = offeredNames(it->keys);
        Recorded device;
        for (auto key = it->keys.cbegin(); key != it->keys.cend(); ++key) {
            // UDIs in values are anonymized as the devices' own; numbers, booleans and names of
            // a table carry nothing to hide.
            if (key.key() == keyText(Key::Parent) || key.key() == keyText(Key::EncryptedContainer))
                device.keys.insert(key.key(), anonymizer.apply(QString(), key->toString()));
            else if (isFreeText(key.key(), offered))
                device.keys.insert(key.key(), hide(key.key(), *key));
            else
                device.keys.insert(key.key(), *key);
        }
        for (auto raw = it->raw.cbegin(); raw != it->raw.cend(); ++raw)
            device.raw.insert(raw.key(), hide(raw.key(), *raw));
        hidden.insert(anonymizer.apply(QString(), it.key()), device);
    }
    machine = hidden;
    for (Loss &lost : m_losses)
        lost.udi = anonymizer.apply(QString(), lost.udi);
}

QByteArray MachineRecorder::machineFile(const QMap<QString, Recorded> &machine,
                                        QList<QPair<QString, QString>> *lines)
{
    QByteArray bytes;
    lines->clear();
    lines->append({QString(), QString()});
    qsizetype counted = 0;
    // The device and key written on each line, for the checker's messages: a property starts
    // on the first line that its writing begins; the lines of raw properties, of the items of
    // a list and of everything else name no key.
    const auto mark = [&](const QString &udi, const QString &key) {
        bool first = true;
        for (; counted < bytes.size(); ++counted) {
            if (bytes.at(counted) == '\n') {
                lines->append({udi, first ? key : QString()});
                first = false;
            }
        }
    };
    QXmlStreamWriter writer(&bytes);
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(2);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("machine"));
    for (auto it = machine.cbegin(); it != machine.cend(); ++it) {
        writer.writeStartElement(QStringLiteral("device"));
        writer.writeAttribute(QStringLiteral("udi"), it.key());
        // The device's own keys first, as people write them, then the rest by name, then
        // the raw namespace by name.
        QStringList names = it->keys.keys();
        static const Key identity[] = {Key::Name, Key::Vendor, Key::Parent, Key::Interfaces};
        for (int i = int(std::size(identity)) - 1; i >= 0; --i) {
            if (names.removeOne(keyText(identity[i])))
                names.prepend(keyText(identity[i]));
        }
        mark(it.key(), QString());
        for (const QString &name : std::as_const(names)) {
            FakeMachineFormat::writeProperty(writer, name, it->keys.value(name), false);
            mark(it.key(), name);
        }
        for (auto raw = it->raw.cbegin(); raw != it->raw.cend(); ++raw) {
            FakeMachineFormat::writeProperty(writer, raw.key(), *raw, true);
            mark(it.key(), QString());
        }
        writer.writeEndElement();
        mark(QString(), QString());
    }
    writer.writeEndElement();
    writer.writeEndDocument();
    mark(QString(), QString());
    return bytes;
}
