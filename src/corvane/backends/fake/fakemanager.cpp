// SPDX-License-Identifier: MIT
#include "fakemanager.h"

#include "fakechildindex.h"
#include "fakedevice.h"
#include "fakemachinestream.h"

#include <QtCore/QDebug>
#include <QtCore/QFile>
#include <QtCore/QXmlStreamReader>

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

// Leaves the reader on the end of the current element, which is a child of a device.
void skipElement(QXmlStreamReader &reader)
{
    for (int depth = 1; depth > 0 && !reader.atEnd();) {
        const QXmlStreamReader::TokenType token = readContent(reader);
        if (token == QXmlStreamReader::StartElement && refuseDepth(reader, 2 + ++depth))
            return;
        else if (token == QXmlStreamReader::EndElement)
            --depth;
    }
}

// The text of the current element as a document tree gives it: every character run below
// it joined, except runs that are nothing but white space (CDATA sections always count).
// Leaves the reader on the element's end. text is the caller's buffer, reused from element to
// element so that reading a text costs no allocation.
void readElementText(QXmlStreamReader &reader, QString &text)
{
    text.resize(0);
    for (int depth = 1; depth > 0 && !reader.atEnd();) {
        switch (readContent(reader)) {
        case QXmlStreamReader::StartElement:
            if (refuseDepth(reader, 2 + ++depth))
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
    QMap<QString, QMap<QString, QVariant>> unpluggedDevices;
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
    // keys and text, a later key replacing an earlier one; null when it has no property, as
    // such an element makes no device. Leaves the reader on the element's end.
    FakeDevice *readDevice(QXmlStreamReader &reader)
    {
        const QString udi = reader.attributes().value(QLatin1String("udi")).toString();
        FakePropertyStore properties;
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
            const QString key = shared(reader.attributes().value(QLatin1String("key")));
            readElementText(reader, textBuffer);
            properties.insert(key, QVariant(shared(textBuffer)));
        }
        if (properties.isEmpty() || reader.hasError())
            return nullptr;
        properties.squeeze();
        return new FakeDevice(udi, std::move(properties));
    }
};

FakeManager::FakeManager(QObject *parent, const QString &machineFile)
    : Corvane::Ifaces::DeviceManager(parent)
    , d(new FakeManagerPrivate)
{
    d->machineFile = machineFile;
    parseMachineFile();
}

FakeManager::FakeManager(QObject *parent, QIODevice *device, const QString &name)
    : Corvane::Ifaces::DeviceManager(parent)
    , d(new FakeManagerPrivate)
{
    d->machineFile = name;
    readMachine(device);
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

void FakeManager::plug(const QString &udi)
{
    auto saved = d->unpluggedDevices.find(udi);
    if (saved == d->unpluggedDevices.end())
        return;
    const QMap<QString, QVariant> properties = saved.value();
    d->unpluggedDevices.erase(saved);
    d->insertPlugged(new FakeDevice(udi, properties));
    Q_EMIT deviceAdded(udi);
}

void FakeManager::unplug(const QString &udi)
{
    FakeDevice *device = d->takePlugged(udi);
    if (!device)
        return;
    d->unpluggedDevices.insert(udi, device->allProperties());
    Q_EMIT deviceRemoved(udi);
    delete device;
}

void FakeManager::parseMachineFile()
{
    QFile file(d->machineFile);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << parseMachineFileSignature << "Error while opening " << d->machineFile;
        d->readError.reason = ReadError::CannotOpen;
        d->readError.message = file.errorString();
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
    reader.setNamespaceProcessing(false);
    QList<FakeDevice *> devices;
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
            FakeDevice *device = d->readDevice(reader);
            --depth;
            if (device)
                devices.append(device);
        }
    }
    d->sharedTexts = QHash<QStringView, QString>();
    d->textBuffer = QString();
    if (reader.hasError() || stream.exceeded()) {
        qDeleteAll(devices);
        qWarning() << parseMachineFileSignature << "Error while creating the QDomDocument.";
        d->readError.reason = stream.exceeded() ? ReadError::TooLong : ReadError::NotWellFormed;
        d->readError.message = stream.exceeded() ? stream.exceededMessage() : reader.errorString();
        d->readError.line = reader.lineNumber();
        d->readError.column = reader.columnNumber() + 1;
        return;
    }

    qDebug() << parseMachineFileSignature << "Parsing fake computer XML: " << d->machineFile;

    for (FakeDevice *device : std::as_const(devices)) {
        // A later element with the same udi takes the earlier one's place.
        d->insertPlugged(device);
        Q_EMIT deviceAdded(device->udi());
    }
}

} // namespace Fake
} // namespace Backends
} // namespace Corvane
