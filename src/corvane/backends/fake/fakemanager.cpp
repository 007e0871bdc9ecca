#include "fakemanager.h"

#include "fakedevice.h"

#include <QtCore/QDebug>
#include <QtCore/QFile>
#include <QtXml/QDomDocument>
#include <QtXml/QDomElement>

namespace Corvane {
namespace Backends {
namespace Fake {

using Type = Corvane::DeviceInterface::Type;

namespace {

// Every message of the reader starts with the signature of the function that reads the file.
const char parseMachineFileSignature[] =
        "void Corvane::Backends::Fake::FakeManager::parseMachineFile()";

} // namespace

class FakeManagerPrivate
{
public:
    ~FakeManagerPrivate() { qDeleteAll(pluggedDevices); }

    QMap<QString, FakeDevice *> pluggedDevices;
    QMap<QString, QMap<QString, QVariant>> unpluggedDevices;
    QString machineFile;
    QSet<Type> supportedTypes;

    // One copy of each text while a file is read: a machine repeats its keys and most of its
    // values (parents, interface lists, booleans) from device to device, and the devices then
    // share those strings instead of holding a copy each.
    QString shared(const QString &text)
    {
        const auto known = sharedTexts.constFind(text);
        if (known != sharedTexts.cend())
            return *known;
        sharedTexts.insert(text);
        return text;
    }
    QSet<QString> sharedTexts;
};

FakeManager::FakeManager(QObject *parent, const QString &machineFile)
    : Corvane::Ifaces::DeviceManager(parent)
    , d(new FakeManagerPrivate)
{
    d->machineFile = machineFile;
    parseMachineFile();
    d->supportedTypes = {Type::GenericInterface, Type::Processor,     Type::Block,
                         Type::StorageAccess,    Type::StorageDrive,  Type::OpticalDrive,
                         Type::StorageVolume,    Type::OpticalDisc,   Type::Camera,
                         Type::PortableMediaPlayer, Type::Battery,    Type::NetworkShare};
}

FakeManager::~FakeManager() = default;

QString FakeManager::udiRoot() const
{
    return QStringLiteral("/org/nembra/corvane/fakehw");
}

QSet<Type> FakeManager::interfaceTypes() const
{
    return d->supportedTypes;
}

QStringList FakeManager::allUdis()
{
    return d->pluggedDevices.keys();
}

QStringList FakeManager::udisOfType(const QString &parentUdi, Type type)
{
    QStringList result;
    if (!parentUdi.isEmpty()) {
        for (auto it = d->pluggedDevices.cbegin(); it != d->pluggedDevices.cend(); ++it) {
            if (it.value()->property(QStringLiteral("parent")).toString() == parentUdi
                && (type == Type::Unknown || it.value()->hasInterface(type)))
                result.append(it.key());
        }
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

void FakeManager::plug(const QString &udi)
{
    auto saved = d->unpluggedDevices.find(udi);
    if (saved == d->unpluggedDevices.end())
        return;
    const QMap<QString, QVariant> properties = saved.value();
    d->unpluggedDevices.erase(saved);
    d->pluggedDevices.insert(udi, new FakeDevice(udi, properties));
    Q_EMIT deviceAdded(udi);
}

void FakeManager::unplug(const QString &udi)
{
    FakeDevice *device = d->pluggedDevices.take(udi);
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
        return;
    }

    QDomDocument document;
    if (!document.setContent(&file)) {
        qWarning() << parseMachineFileSignature << "Error while creating the QDomDocument.";
        file.close();
        return;
    }
    file.close();

    qDebug() << parseMachineFileSignature << "Parsing fake computer XML: " << d->machineFile;

    for (QDomNode node = document.documentElement().firstChild(); !node.isNull();
         node = node.nextSibling()) {
        const QDomElement element = node.toElement();
        if (element.isNull() || element.tagName() != QLatin1String("device"))
            continue;
        FakeDevice *device = parseDeviceElement(element);
        if (!device)
            continue;
        const QString udi = device->udi();
        // A later element with the same udi takes the earlier one's place.
        delete d->pluggedDevices.value(udi);
        d->pluggedDevices.insert(udi, device);
        Q_EMIT deviceAdded(udi);
    }
    d->sharedTexts = QSet<QString>();
}

FakeDevice *FakeManager::parseDeviceElement(const QDomElement &element)
{
    const QString udi = element.attribute(QStringLiteral("udi"));
    QMap<QString, QVariant> properties;
    for (QDomNode node = element.firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QDomElement property = node.toElement();
        if (property.isNull() || property.tagName() != QLatin1String("property"))
            continue;
        properties.insert(d->shared(property.attribute(QStringLiteral("key"))),
                          QVariant(d->shared(property.text())));
    }
    if (properties.isEmpty())
        return nullptr;
    return new FakeDevice(udi, properties);
}

} // namespace Fake
} // namespace Backends
} // namespace Corvane
