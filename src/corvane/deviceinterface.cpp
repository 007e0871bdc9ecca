#include "deviceinterface.h"
#include "deviceinterface_p.h"

#include <QtCore/QHash>
#include <QtCore/QMetaEnum>
#include <QtCore/QMetaMethod>

#include <algorithm>
#include <utility>
#include <vector>

namespace Corvane {

namespace {

// The error type must be known before any facade exists, so that *Done signals can be queued.
const int errorTypeId = qRegisterMetaType<Corvane::ErrorType>("Corvane::ErrorType");

} // namespace

DeviceInterfacePrivate::DeviceInterfacePrivate() = default;

DeviceInterfacePrivate::~DeviceInterfacePrivate() = default;

namespace {

// The relays found for one pair of backend and facade classes and one list of signatures.
struct Relays
{
    std::vector<const char *> signatures;
    std::vector<std::pair<QMetaMethod, QMetaMethod>> methods;
};

} // namespace

void DeviceInterfacePrivate::relaySignals(QObject *backend, QObject *facade,
                                          std::initializer_list<const char *> signatures)
{
    if (!backend)
        return;
    const QMetaObject *from = backend->metaObject();
    const QMetaObject *to = facade->metaObject();

    // Looking the signatures up costs far more than connecting, and every facade of a class
    // asks the same of the same backend class: keep the answer, per thread, for the pair of
    // classes. A facade class passes its list from one place, so the same texts at the same
    // addresses mean the same list.
    thread_local QHash<QPair<const QMetaObject *, const QMetaObject *>, Relays> known;
    Relays &relays = known[qMakePair(from, to)];
    if (!std::equal(relays.signatures.begin(), relays.signatures.end(), signatures.begin(),
                    signatures.end())) {
        relays.signatures.assign(signatures.begin(), signatures.end());
        relays.methods.clear();
        for (const char *signature : signatures) {
            const QByteArray normalized = QMetaObject::normalizedSignature(signature);
            const int sourceIndex = from->indexOfSignal(normalized.constData());
            const int targetIndex = to->indexOfSignal(normalized.constData());
            if (sourceIndex >= 0 && targetIndex >= 0)
                relays.methods.emplace_back(from->method(sourceIndex), to->method(targetIndex));
        }
    }
    for (const auto &[signal, relay] : relays.methods)
        QObject::connect(backend, signal, facade, relay);
}

DeviceInterface::DeviceInterface(DeviceInterfacePrivate &dd, QObject *backendObject)
    : QObject(nullptr)
    , d_ptr(&dd)
{
    Q_UNUSED(errorTypeId);
    d_ptr->setBackendObject(backendObject);
}

DeviceInterface::~DeviceInterface()
{
    delete d_ptr->backendObject();
    delete d_ptr;
}

bool DeviceInterface::isValid() const
{
    Q_D(const DeviceInterface);
    return d->backendObject() != nullptr;
}

QString DeviceInterface::typeToString(Type type)
{
    const QMetaEnum metaEnum = QMetaEnum::fromType<Type>();
    return QString::fromLatin1(metaEnum.valueToKey(type));
}

DeviceInterface::Type DeviceInterface::stringToType(const QString &type)
{
    const QMetaEnum metaEnum = QMetaEnum::fromType<Type>();
    const QByteArray name = type.toUtf8();
    for (int i = 0; i < metaEnum.keyCount(); ++i) {
        if (name == metaEnum.key(i))
            return static_cast<Type>(metaEnum.value(i));
    }
    return static_cast<Type>(-1);
}

QString DeviceInterface::typeDescription(Type type)
{
    switch (type) {
    case Unknown:
        return tr("Unknown", "Unknown device type");
    case GenericInterface:
        return tr("Generic Interface", "Generic Interface device type");
    case Processor:
        return tr("Processor", "Processor device type");
    case Block:
        return tr("Block", "Block device type");
    case StorageAccess:
        return tr("Storage Access", "Storage Access device type");
    case StorageDrive:
        return tr("Storage Drive", "Storage Drive device type");
    case OpticalDrive:
        return tr("Optical Drive", "Optical Drive device type");
    case StorageVolume:
        return tr("Storage Volume", "Storage Volume device type");
    case OpticalDisc:
        return tr("Optical Disc", "Optical Disc device type");
    case Camera:
        return tr("Camera", "Camera device type");
    case PortableMediaPlayer:
        return tr("Portable Media Player", "Portable Media Player device type");
    case Battery:
        return tr("Battery", "Battery device type");
    case NetworkShare:
        return tr("Network Share", "Network Share device type");
    case Last:
        break;
    }
    return QString();
}

} // namespace Corvane
