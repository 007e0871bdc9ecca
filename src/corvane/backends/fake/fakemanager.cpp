// SPDX-License-Identifier: MIT
#include "fakemanager.h"

#include "fakechildindex.h"
#include "fakecontrolserver.h"
#include "fakedevice.h"
#include "fakefilename.h"
#include "fakemachineformat.h"
#include "fakemachinestream.h"

#include <corvane/logging_p.h>

#include <QtCore/QDebug>
#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QXmlStreamReader>

#include <functional>

namespace Corvane {
namespace Backends {
namespace Fake {

using Type = Corvane::DeviceInterface::Type;

namespace {

// Every message of the reader starts with the signature of the function that reads the file.
const char parseMachineFileSignature[] =
        "void Corvane::Backends::Fake::FakeManager::parseMachineFile()";

// Reads the next token inside the document element. The stream reader lets a document type
// declaration through anywhere; a document tree refuses one after the start of the document
// element, and so does this reader.
QXmlStreamReader::TokenType readContent(QXmlStreamReader &reader)
{
    if (reader.readNext() == QXmlStreamReader::DTD)
        reader.raiseError(QStringLiteral("Unexpected token"));
    return reader.tokenType();
}

// The stream reader keeps a record of every open element, about a hundred bytes each, so
// nesting costs far more memory than the text that makes it. A machine is three levels deep;
// a file nested deeper than this is refused rather than held.
constexpr int maxDepth = 250000;

// Refuses an element opened at depth (the document element is at 1). True when refused.
bool refuseDepth(QXmlStreamReader &reader, int depth)
{
    if (depth <= maxDepth)
        return false;
    reader.raiseError(FakeManager::depthErrorString());
    return true;
}

// Leaves the reader on the end of the current element, which is at level (a child of a
// device is at 3).
void skipElement(QXmlStreamReader &reader, int level = 3)
{
    for (int depth = 1; depth > 0 && !reader.atEnd();) {
        const QXmlStreamReader::TokenType token = readContent(reader);
        if (token == QXmlStreamReader::StartElement && refuseDepth(reader, level - 1 + ++depth))
            return;
        else if (token == QXmlStreamReader::EndElement)
            --depth;
    }
}

// The text of the current element as a document tree gives it: every character run below
// it joined, except runs that are nothing but white space (CDATA sections always count).
// Leaves the reader on the element's end. text is the caller's buffer, reused from element to
// element so that reading a text costs no allocation. The element is at level (a property is
// at 3).
void readElementText(QXmlStreamReader &reader, QString &text, int level = 3)
{
    text.resize(0);
    for (int depth = 1; depth > 0 && !reader.atEnd();) {
        switch (readContent(reader)) {
        case QXmlStreamReader::StartElement:
            if (refuseDepth(reader, level - 1 + ++depth))
                return;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Characters:
            if (reader.isCDATA() || !reader.text().trimmed().isEmpty())
                text += reader.text();
            break;
        default:
            break;
        }
    }
}

// The texts of the <item> children of the current property, each read as element text and
// unescaped when escaped is set. Text and other elements between the items are ignored.
// Leaves the reader on the property's end.
QStringList readItems(QXmlStreamReader &reader, bool escaped, QString &text)
{
    QStringList items;
    while (!reader.atEnd()) {
        readContent(reader);
        if (reader.isEndElement())
            break;
        if (!reader.isStartElement())
            continue;
        if (reader.qualifiedName() != FakeMachineFormat::itemElement()) {
            skipElement(reader, 4);
            continue;
        }
        readElementText(reader, text, 4);
        items.append(escaped ? FakeMachineFormat::unescape(text) : text);
    }
    return items;
}

} // namespace

class FakeManagerPrivate
{
public:
    ~FakeManagerPrivate()
    {
        // Emptied first, so that each device leaves it at once. Copies of the devices in
        // handles outlive the index.
        childIndex.clear();
        for (FakeDevice *device : std::as_const(pluggedDevices)) {
            device->setChildIndex(nullptr);
            delete device;
        }
    }

    // Plugs device, which takes the place of a plugged device with the same UDI.
    void insertPlugged(FakeDevice *device)
    {
        const QString udi = device->udi();
        auto entry = pluggedDevices.find(udi);
        if (entry == pluggedDevices.end()) {
            entry = pluggedDevices.insert(udi, device);
        } else {
            (*entry)->setChildIndex(nullptr);
            delete *entry;
            *entry = device;
        }
        device->setChildIndex(&childIndex);
    }

    // Takes the device out of the plugged ones, or returns null when none has the UDI.
    FakeDevice *takePlugged(const QString &udi)
    {
        FakeDevice *device = pluggedDevices.take(udi);
        if (device)
            device->setChildIndex(nullptr);
        return device;
    }

    QMap<QString, FakeDevice *> pluggedDevices;
    FakeChildIndex childIndex;
    int childListings = 0;
    // What an unplugged device is made of again when it is plugged.
    struct Unplugged
    {
        QMap<QString, QVariant> keys;
        QMap<QString, QVariant> raw;
    };
    QMap<QString, Unplugged> unpluggedDevices;
    // The descendants of a device unplugged with its children, in the order they went.
    QHash<QString, QStringList> unpluggedChildren;
    QString machineFile;
    FakeManager::ReadError readError;

    // One copy of each text while a file is read: a machine repeats its keys and most of its
    // values (parents, interface lists, booleans) from device to device, and the devices then
    // share those strings instead of holding a copy each.
    // A text is looked up by a view of the reader's buffer, so only its first occurrence is
    // copied; each key views the data of the string it maps to.
    QString shared(QStringView text)
    {
        const auto known = sharedTexts.constFind(text);
        if (known != sharedTexts.cend())
            return *known;
        const QString copy = text.toString();
        sharedTexts.insert(QStringView(copy), copy);
        return copy;
    }
    QHash<QStringView, QString> sharedTexts;
    QString textBuffer;

    // The current "device" element as a device: its udi and its "property" children with their
    // keys (or raw names) and values, a later one replacing an earlier one of the same name;
    // null when it has no property, as such an element makes no device. *plugged is false for
    // a device that starts unplugged. Leaves the reader on the element's end.
    FakeDevice *readDevice(QXmlStreamReader &reader, bool *plugged)
    {
        const QXmlStreamAttributes deviceAttributes = reader.attributes();
        const QString udi = deviceAttributes.value(QLatin1String("udi")).toString();
        // The file's rule for booleans: only empty text, "0" and "false" (in any case) are false.
        *plugged = !deviceAttributes.hasAttribute(FakeMachineFormat::pluggedAttribute())
                || QVariant(deviceAttributes.value(FakeMachineFormat::pluggedAttribute())
                                    .toString())
                           .toBool();
        FakePropertyStore properties;
        FakePropertyStore raw;
        while (!reader.atEnd()) {
            readContent(reader);
            if (reader.isEndElement())
                break;
            if (!reader.isStartElement())
                continue;
            if (reader.qualifiedName() != QLatin1String("property")) {
                skipElement(reader);
                continue;
            }
            // One pass over the attributes: a property has one or two. A raw name wins over a
            // key given beside it.
            QStringView key;
            QStringView rawName;
            bool isRaw = false;
            bool escaped = false;
            bool list = false;
            const QXmlStreamAttributes attributes = reader.attributes();
            for (const QXmlStreamAttribute &attribute : attributes) {
                const QStringView attributeName = attribute.qualifiedName();
                if (attributeName == FakeMachineFormat::keyAttribute()) {
                    key = attribute.value();
                } else if (attributeName == FakeMachineFormat::rawAttribute()) {
                    rawName = attribute.value();
                    isRaw = true;
                } else if (attributeName == FakeMachineFormat::encodingAttribute()) {
                    escaped = attribute.value() == FakeMachineFormat::escapedEncoding();
                } else if (attributeName == FakeMachineFormat::formAttribute()) {
                    list = attribute.value() == FakeMachineFormat::listForm();
                }
            }
            const QString name = shared(isRaw ? rawName : key);
            QVariant value;
            if (list) {
                value = readItems(reader, escaped, textBuffer);
            } else {
                readElementText(reader, textBuffer);
                value = escaped ? FakeMachineFormat::unescape(textBuffer) : shared(textBuffer);
            }
            (isRaw ? raw : properties).insert(name, value);
        }
        if ((properties.isEmpty() && raw.isEmpty()) || reader.hasError())
            return nullptr;
        properties.squeeze();
        raw.squeeze();
        return new FakeDevice(udi, std::move(properties), std::move(raw));
    }
};

FakeManager::FakeManager(QObject *parent, const QString &machineFile)
    : Corvane::Ifaces::DeviceManager(parent)
    , d(new FakeManagerPrivate)
{
    d->machineFile = machineFile;
    parseMachineFile();
    FakeControlServer::serveIfAsked(this);
}

FakeManager::FakeManager(QObject *parent, QIODevice *device, const QString &name)
    : Corvane::Ifaces::DeviceManager(parent)
    , d(new FakeManagerPrivate)
{
    d->machineFile = name;
    readMachine(device);
    FakeControlServer::serveIfAsked(this);
}

FakeManager::~FakeManager() = default;


QString FakeManager::depthErrorString()
{
    return QStringLiteral("the elements are nested deeper than %1 levels").arg(maxDepth);
}

FakeManager::ReadError FakeManager::readError() const
{
    return d->readError;
}


QString FakeManager::udiRoot() const
{
    return QStringLiteral("/org/nembra/corvane/fakehw");
}

QSet<Type> FakeManager::interfaceTypes() const
{
    return FakeDevice::servedTypes();
}

QStringList FakeManager::allUdis()
{
    return d->pluggedDevices.keys();
}

QStringList FakeManager::udisOfType(const QString &parentUdi, Type type)
{
    QStringList result;
    if (!parentUdi.isEmpty()) {
        ++d->childListings;
        return d->childIndex.children(parentUdi, type);
    } else if (type != Type::Unknown) {
        for (auto it = d->pluggedDevices.cbegin(); it != d->pluggedDevices.cend(); ++it) {
            if (it.value()->hasInterface(type))
                result.append(it.key());
        }
    } else {
        result = allUdis();
    }
    return result;
}

QObject *FakeManager::makeDevice(const QString &udi)
{
    const FakeDevice *device = d->pluggedDevices.value(udi);
    return device ? new FakeDevice(*device) : nullptr;
}

FakeDevice *FakeManager::lookupDevice(const QString &udi) const
{
    return d->pluggedDevices.value(udi);
}

QString FakeManager::machineFile() const
{
    return d->machineFile;
}

int FakeManager::childListings() const
{
    return d->childListings;
}

QStringList FakeManager::pluggedUdis(qsizetype count, const std::optional<QString> &after) const
{
    QStringList udis;
    const QMap<QString, FakeDevice *> &devices = d->pluggedDevices;
    auto it = after ? devices.upperBound(*after) : devices.cbegin();
    for (; it != devices.cend() && udis.size() < count; ++it)
        udis.append(it.key());
    return udis;
}

void FakeManager::plug(const QString &udi)
{
    auto saved = d->unpluggedDevices.find(udi);
    if (saved == d->unpluggedDevices.end())
        return;
    const FakeManagerPrivate::Unplugged properties = saved.value();
    d->unpluggedDevices.erase(saved);
    insertDevice(new FakeDevice(udi, FakePropertyStore(properties.keys),
                                FakePropertyStore(properties.raw)));
    Q_EMIT deviceAdded(udi);

    // Children went deepest first; they come back in the reverse order, parents first. Those
    // plugged or removed since are no longer waiting.
    const QStringList children = d->unpluggedChildren.take(udi);
    for (auto it = children.crbegin(); it != children.crend(); ++it)
        plug(*it);
}

void FakeManager::unplug(const QString &udi)
{
    unplug(udi, DeviceOnly);
}

void FakeManager::unplug(const QString &udi, UnplugScope scope)
{
    if (!d->pluggedDevices.contains(udi))
        return;
    if (scope == WithChildren) {
        // Depth first, every device at most once, so that a loop of parents ends.
        QStringList order;
        QSet<QString> seen{udi};
        const std::function<void(const QString &)> collect = [&](const QString &parent) {
            const QStringList children = childUdis(parent);
            for (const QString &child : children) {
                if (seen.contains(child))
                    continue;
                seen.insert(child);
                collect(child);
                order.append(child);
            }
        };
        collect(udi);
        for (const QString &child : std::as_const(order))
            unplug(child, DeviceOnly);
        if (!order.isEmpty())
            d->unpluggedChildren.insert(udi, order);
    }
    FakeDevice *device = d->takePlugged(udi);
    if (!device)
        return;
    d->unpluggedDevices.insert(udi, {device->allProperties(), device->rawProperties()});
    Q_EMIT deviceRemoved(udi);
    delete device;
}

QStringList FakeManager::childUdis(const QString &udi) const
{
    return d->childIndex.children(udi, Type::Unknown);
}

bool FakeManager::addDevice(const QString &udi, const QMap<QString, QVariant> &properties,
                            QString *error)
{
    auto refuse = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (udi.isEmpty())
        return refuse(QStringLiteral("the device has no udi"));
    if (d->pluggedDevices.contains(udi) || d->unpluggedDevices.contains(udi))
        return refuse(QStringLiteral("%1 is a device of the machine already (plugged or "
                                     "unplugged); give the new device another udi")
                              .arg(udi));
    if (properties.isEmpty())
        return refuse(QStringLiteral("%1 has no property; a device needs at least one")
                              .arg(udi));
    insertDevice(new FakeDevice(udi, properties));
    Q_EMIT deviceAdded(udi);
    return true;
}

QStringList FakeManager::addDevices(const QByteArray &fragment, QString *error)
{
    // The fragment stands where the devices of a file stand; the opening tag shares its first
    // line, so that the reader's line numbers are the fragment's.
    const QByteArray open = "<machine>";
    QXmlStreamReader reader(open + fragment + "\n</machine>");
    QList<FakeDevice *> devices;
    QSet<QString> unplugged;
    if (!readDevices(reader, &devices, &unplugged)) {
        const qint64 line = reader.lineNumber();
        const qint64 column = reader.columnNumber() - (line == 1 ? open.size() : 0);
        if (error)
            *error = QStringLiteral("the fragment is not well-formed XML (line %1, column %2: "
                                    "%3); write <device udi=\"...\"><property key=\"...\">"
                                    "value</property></device>")
                             .arg(line)
                             .arg(qMax<qint64>(column, 1))
                             .arg(reader.errorString());
        return QStringList();
    }
    // A later element with the same udi takes the earlier one's place, as in a file.
    QMap<QString, FakeDevice *> byUdi;
    QStringList order;
    for (FakeDevice *device : std::as_const(devices)) {
        if (FakeDevice *earlier = byUdi.take(device->udi())) {
            order.removeOne(device->udi());
            delete earlier;
        }
        byUdi.insert(device->udi(), device);
        order.append(device->udi());
    }
    QString reason;
    if (order.isEmpty())
        reason = QStringLiteral("the fragment has no <device> element with a <property>; write "
                                "<device udi=\"...\"><property key=\"...\">value</property>"
                                "</device>");
    for (const QString &udi : std::as_const(order)) {
        if (!reason.isEmpty())
            break;
        if (udi.isEmpty())
            reason = QStringLiteral("a <device> element has no udi attribute; write <device "
                                    "udi=\"/org/nembra/corvane/fakehw/NAME\">");
        else if (d->pluggedDevices.contains(udi) || d->unpluggedDevices.contains(udi))
            reason = QStringLiteral("%1 is a device of the machine already (plugged or unplugged); "
                                     "give the new device another udi")
                             .arg(udi);
    }
    if (!reason.isEmpty()) {
        qDeleteAll(byUdi);
        if (error)
            *error = reason;
        return QStringList();
    }
    for (const QString &udi : std::as_const(order)) {
        FakeDevice *device = byUdi.value(udi);
        if (unplugged.contains(udi)) {
            // Known from here on, plugged later.
            d->unpluggedDevices.insert(udi, {device->allProperties(), device->rawProperties()});
            delete device;
            continue;
        }
        insertDevice(device);
        Q_EMIT deviceAdded(udi);
    }
    return order;
}

bool FakeManager::removeDevice(const QString &udi)
{
    if (d->unpluggedDevices.remove(udi)) {
        d->unpluggedChildren.remove(udi);
        return true;
    }
    FakeDevice *device = d->takePlugged(udi);
    if (!device)
        return false;
    d->unpluggedChildren.remove(udi);
    Q_EMIT deviceRemoved(udi);
    delete device;
    return true;
}

void FakeManager::insertDevice(FakeDevice *device)
{
    device->setMachine(this);
    // A later element with the same udi takes the earlier one's place.
    d->insertPlugged(device);
}

void FakeManager::parseMachineFile()
{
    QFile file;
    QString error;
    if (!FakeFileName::openForReading(file, d->machineFile, &error)) {
        qCWarning(lcFake) << parseMachineFileSignature << "Error while opening " << d->machineFile;
        d->readError.reason = ReadError::CannotOpen;
        d->readError.message = error;
        return;
    }
    readMachine(&file);
}

void FakeManager::readMachine(QIODevice *device)
{
    // The file is streamed rather than loaded as a whole document tree: a tree costs a few
    // kilobytes per element, so a file of a million elements would take gigabytes. Only the
    // device elements of the root are kept, each as a small element of its own, and devices
    // are announced only once the whole file has proved well-formed.
    // A regular file is read as it is; a stream through the limit.
    FakeMachineStream stream(device);
    QXmlStreamReader reader(device->isSequential() ? static_cast<QIODevice *>(&stream) : device);
    QList<FakeDevice *> devices;
    QSet<QString> unplugged;
    if (!readDevices(reader, &devices, &unplugged) || stream.exceeded()) {
        qDeleteAll(devices);
        qCWarning(lcFake) << parseMachineFileSignature << "Error while creating the QDomDocument.";
        d->readError.reason = stream.exceeded() ? ReadError::TooLong : ReadError::NotWellFormed;
        d->readError.message = stream.exceeded() ? stream.exceededMessage() : reader.errorString();
        d->readError.line = reader.lineNumber();
        d->readError.column = reader.columnNumber() + 1;
        return;
    }

    qCDebug(lcFake) << parseMachineFileSignature << "Parsing fake computer XML: " << d->machineFile;

    // A later device with a udi takes the place of an earlier one, plugged or not.
    for (FakeDevice *device : std::as_const(devices)) {
        const QString udi = device->udi();
        if (unplugged.contains(udi)) {
            delete d->takePlugged(udi);
            d->unpluggedDevices.insert(udi, {device->allProperties(), device->rawProperties()});
            delete device;
            continue;
        }
        d->unpluggedDevices.remove(udi);
        insertDevice(device);
        Q_EMIT deviceAdded(udi);
    }
}

// Reads the device elements of the root into *devices, and into *unplugged the udis whose
// last device starts unplugged; on an error of the XML, none are kept and the result is false.
bool FakeManager::readDevices(QXmlStreamReader &reader, QList<FakeDevice *> *devices,
                              QSet<QString> *unplugged)
{
    reader.setNamespaceProcessing(false);
    int depth = 0;
    bool documentElementSeen = false;
    bool doctypeSeen = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.tokenType() == QXmlStreamReader::DTD) {
            // One declaration, before the document element, as a document tree allows.
            if (documentElementSeen || doctypeSeen)
                reader.raiseError(QStringLiteral("Unexpected token"));
            doctypeSeen = true;
        } else if (reader.isEndElement()) {
            --depth;
        } else if (reader.isStartElement()) {
            documentElementSeen = true;
            if (refuseDepth(reader, ++depth))
                break;
            if (depth != 2 || reader.qualifiedName() != QLatin1String("device"))
                continue;
            bool plugged = true;
            FakeDevice *device = d->readDevice(reader, &plugged);
            --depth;
            if (device) {
                devices->append(device);
                if (plugged)
                    unplugged->remove(device->udi());
                else
                    unplugged->insert(device->udi());
            }
        }
    }
    // The devices hold their own references to the shared texts.
    d->sharedTexts = QHash<QStringView, QString>();
    d->textBuffer = QString();
    if (!reader.hasError())
        return true;
    qDeleteAll(*devices);
    devices->clear();
    unplugged->clear();
    return false;
}

} // namespace Fake
} // namespace Backends
} // namespace Corvane
