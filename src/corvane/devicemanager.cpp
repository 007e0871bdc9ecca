// SPDX-License-Identifier: MIT
#include "devicemanager_p.h"

#include "backendregistry_p.h"
#include "device_p.h"

#include <corvane/contracts/device.h>
#include <corvane/contracts/devicemanager.h>

#include <QtCore/QThreadStorage>

#include <algorithm>

namespace Corvane {

namespace {

QThreadStorage<DeviceManagerPrivate *> &perThreadManager()
{
    static QThreadStorage<DeviceManagerPrivate *> storage;
    return storage;
}

} // namespace

DeviceNotifier::DeviceNotifier()
    : QObject(nullptr)
{
}

DeviceNotifier::~DeviceNotifier() = default;

DeviceNotifier *DeviceNotifier::instance()
{
    return DeviceManagerPrivate::self();
}

bool DeviceNotifier::isReady() const
{
    return static_cast<const DeviceManagerPrivate *>(this)->allBackendsReady();
}

DeviceManagerPrivate *DeviceManagerPrivate::self()
{
    QThreadStorage<DeviceManagerPrivate *> &storage = perThreadManager();
    if (!storage.hasLocalData())
        storage.setLocalData(new DeviceManagerPrivate);
    return storage.localData();
}

void DeviceManagerPrivate::resetThreadManager()
{
    QThreadStorage<DeviceManagerPrivate *> &storage = perThreadManager();
    if (storage.hasLocalData())
        storage.setLocalData(nullptr);
}

void DeviceManagerPrivate::setThreadManager(DeviceManagerPrivate *manager)
{
    perThreadManager().setLocalData(manager);
}

DeviceManagerPrivate::DeviceManagerPrivate()
    : DeviceManagerPrivate(createBackends())
{
}

DeviceManagerPrivate::DeviceManagerPrivate(const QList<Ifaces::DeviceManager *> &backends)
    : nullPrivate(new DevicePrivate(QString()))
{
    for (Ifaces::DeviceManager *backend : backends) {
        m_backends.append(backend);
        connect(backend, &Ifaces::DeviceManager::deviceAdded, this,
                &DeviceManagerPrivate::onBackendDeviceAdded);
        connect(backend, &Ifaces::DeviceManager::deviceRemoved, this,
                &DeviceManagerPrivate::onBackendDeviceRemoved);
        connect(backend, &Ifaces::DeviceManager::ready, this,
                &DeviceManagerPrivate::onBackendReady);
    }
    // Every backend ready already: ready() still comes, from the event loop, so that whoever
    // made this manager by its first device operation can connect to it first.
    if (std::all_of(backends.cbegin(), backends.cend(),
                    [](const Ifaces::DeviceManager *backend) { return backend->isReady(); })) {
        m_ready = true;
        QMetaObject::invokeMethod(this, &DeviceNotifier::ready, Qt::QueuedConnection);
    }
}

DeviceManagerPrivate::~DeviceManagerPrivate()
{
    const QList<QObject *> backendList = backends();
    for (QObject *backend : backendList)
        disconnect(backend, nullptr, this, nullptr);

    // Handles may outlive the manager (a Device in a static list, or one passed out of a
    // finishing thread). Release only what the manager's bookkeeping holds: the backend device
    // objects and facades, with the facades' reference on their part. Parts that handles still
    // hold stay alive as invalid devices; parts that nobody holds any more are deleted now,
    // since this thread's event loop may never run their deferred deletion.
    const auto snapshot = udiToPrivate;
    for (const QPointer<DevicePrivate> &part : snapshot) {
        if (!part)
            continue;
        part->detachBackend();
        if (part->ref.loadRelaxed() == 0)
            delete part.data();
    }
    udiToPrivate.clear();
    nullPrivate.reset();
    qDeleteAll(m_backends);
    m_backends.clear();
}

DevicePrivate *DeviceManagerPrivate::privateForUdi(const QString &udi)
{
    if (udi.isEmpty())
        return nullPrivate.data();

    const auto cached = udiToPrivate.constFind(udi);
    if (cached != udiToPrivate.cend() && cached.value() && !cached.value()->isDeletionPending())
        return cached.value().data();

    // A part waiting for its deferred deletion is replaced by a new one: it keeps nothing that
    // a new handle could use, and reviving it would race with the posted deletion.
    auto *part = new DevicePrivate(udi);
    part->attachBackend(backendDeviceFor(udi));
    sweepIfGrown();
    udiToPrivate.insert(udi, part);
    return part;
}

void DeviceManagerPrivate::sweepIfGrown()
{
    if (udiToPrivate.size() < nextSweepSize)
        return;
    udiToPrivate.removeIf([](const auto &entry) { return entry.value().isNull(); });
    nextSweepSize = qMax<qsizetype>(64, 2 * udiToPrivate.size());
}

QObject *DeviceManagerPrivate::backendDeviceFor(const QString &udi)
{
    const QList<QObject *> backendList = backends();
    for (QObject *object : backendList) {
        auto *backend = qobject_cast<Ifaces::DeviceManager *>(object);
        if (!backend || !udi.startsWith(backend->udiRoot()))
            continue;
        QObject *device = backend->makeDevice(udi);
        if (device && !qobject_cast<Ifaces::Device *>(device)) {
            delete device;
            return nullptr;
        }
        return device;
    }
    return nullptr;
}

void DeviceManagerPrivate::onBackendDeviceAdded(const QString &udi)
{
    const QPointer<DevicePrivate> part = udiToPrivate.value(udi);
    if (part && !part->backendObject())
        part->attachBackend(backendDeviceFor(udi));
    Q_EMIT deviceAdded(udi);
}

void DeviceManagerPrivate::onBackendReady()
{
    if (m_ready)
        return;
    for (QObject *object : std::as_const(m_backends)) {
        const auto *backend = qobject_cast<Ifaces::DeviceManager *>(object);
        if (backend && !backend->isReady())
            return;
    }
    m_ready = true;
    Q_EMIT ready();
}

void DeviceManagerPrivate::onBackendDeviceRemoved(const QString &udi)
{
    const QPointer<DevicePrivate> part = udiToPrivate.value(udi);
    if (part)
        part->attachBackend(nullptr);
    Q_EMIT deviceRemoved(udi);
}

} // namespace Corvane
