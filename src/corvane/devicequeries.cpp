// SPDX-License-Identifier: MIT
#include "device.h"

#include "devicemanager_p.h"

#include <corvane/contracts/devicemanager.h>
#include <corvane/predicate/predicate.h>

#include <QtCore/QSet>

#include <algorithm>

namespace Corvane {

namespace {

// The backends of the thread's manager, in registry order.
QList<Ifaces::DeviceManager *> backendManagers(const DeviceManagerPrivate *manager)
{
    QList<Ifaces::DeviceManager *> managers;
    const QList<QObject *> backends = manager->backends();
    for (QObject *object : backends) {
        if (auto *backend = qobject_cast<Ifaces::DeviceManager *>(object))
            managers.append(backend);
    }
    return managers;
}

// The UDIs of backend that may match a predicate using usedTypes: those of each type both share,
// by ascending type value. Empty, without asking the backend for devices, when they share none.
QStringList candidatesOfTypes(Ifaces::DeviceManager *backend,
                              const QSet<DeviceInterface::Type> &usedTypes,
                              const QString &parentUdi)
{
    QList<DeviceInterface::Type> types = backend->interfaceTypes().intersect(usedTypes).values();
    std::sort(types.begin(), types.end());
    QStringList candidates;
    for (DeviceInterface::Type type : std::as_const(types))
        candidates += backend->udisOfType(parentUdi, type);
    return candidates;
}

} // namespace

QList<Device> Device::allDevices()
{
    DeviceManagerPrivate *manager = DeviceManagerPrivate::self();
    QList<Device> result;
    const QList<Ifaces::DeviceManager *> backends = backendManagers(manager);
    for (Ifaces::DeviceManager *backend : backends) {
        const QStringList udis = backend->allUdis();
        result.reserve(result.size() + udis.size());
        for (const QString &udi : udis)
            result.append(Device(manager->privateForUdi(udi)));
    }
    return result;
}

QList<Device> Device::listFromType(const DeviceInterface::Type &type, const QString &parentUdi)
{
    DeviceManagerPrivate *manager = DeviceManagerPrivate::self();
    QList<Device> result;
    const QList<Ifaces::DeviceManager *> backends = backendManagers(manager);
    for (Ifaces::DeviceManager *backend : backends) {
        if (!backend->interfaceTypes().contains(type))
            continue;
        const QStringList udis = backend->udisOfType(parentUdi, type);
        result.reserve(result.size() + udis.size());
        for (const QString &udi : udis)
            result.append(Device(manager->privateForUdi(udi)));
    }
    return result;
}

QList<Device> Device::listFromQuery(const Predicate &predicate, const QString &parentUdi)
{
    QList<Device> result;
    const bool valid = predicate.isValid();
    const QSet<DeviceInterface::Type> usedTypes = predicate.usedTypes();
    DeviceManagerPrivate *manager = DeviceManagerPrivate::self();
    const QList<Ifaces::DeviceManager *> backends = backendManagers(manager);
    for (Ifaces::DeviceManager *backend : backends) {
        // An invalid predicate selects every device; a valid one only those of the types it
        // names, so a device offering several of them is a candidate more than once.
        const QStringList candidates = valid ? candidatesOfTypes(backend, usedTypes, parentUdi)
                                             : backend->allUdis();
        QSet<QString> seen;
        for (const QString &udi : candidates) {
            if (seen.contains(udi))
                continue;
            seen.insert(udi);
            Device device(manager->privateForUdi(udi));
            if (!valid || predicate.matches(device))
                result.append(device);
        }
    }
    return result;
}

QList<Device> Device::listFromQuery(const QString &predicate, const QString &parentUdi)
{
    const Predicate parsed = Predicate::fromString(predicate);
    if (!parsed.isValid())
        return QList<Device>();
    return listFromQuery(parsed, parentUdi);
}

} // namespace Corvane
