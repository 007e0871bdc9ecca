// SPDX-License-Identifier: MIT
#include "linuxdiskrequests.h"

#include "linuxmounttable.h"

#include <corvane/contracts/devicemanager.h>

#include <QtCore/QTimer>

namespace Corvane {
namespace Backends {
namespace Linux {

using Type = Corvane::DeviceInterface::Type;

// A request the service has answered well, waiting for its devices to show the outcome. The
// object is the context of the connections and the timer of that wait.
struct LinuxDiskRequests::Wait : public QObject
{
    explicit Wait(QObject *parent) : QObject(parent) { }

    QStringList udis;
    bool accessible = false;
    QPointer<QObject> context;
    bool hasContext = false;
    Callback done;
    UDisksResult result;
};

LinuxDiskRequests::LinuxDiskRequests(const QDBusConnection &bus, LinuxMountTable *mounts,
                                     const LinuxDeviceStore &devices,
                                     Corvane::Ifaces::DeviceManager *manager)
    : QObject(manager)
    , m_client(new UDisksClient(bus, this))
    , m_mounts(mounts)
    , m_devices(devices)
{
    // A device that leaves shows nothing any more: its wait may be over.
    connect(manager, &Corvane::Ifaces::DeviceManager::deviceRemoved, this,
            &LinuxDiskRequests::recheck);
}

LinuxDiskRequests::~LinuxDiskRequests() = default;

void LinuxDiskRequests::setup(const LinuxDeviceState &volume, QObject *context, Callback done)
{
    m_client->mount(volume.record().devnode, {}, context,
                    whenShown({ volume.udi() }, true, context, std::move(done)));
}

void LinuxDiskRequests::teardown(const LinuxDeviceState &volume, QObject *context,
                                 Callback done)
{
    m_client->unmount(volume.record().devnode, {}, context,
                      whenShown({ volume.udi() }, false, context, std::move(done)));
}

void LinuxDiskRequests::eject(const LinuxDeviceState &drive, QObject *context, Callback done)
{
    // The drive's volumes as they are now: a disc gone by the answer shows nothing any more.
    QStringList volumes;
    for (const QString &udi : m_devices.subtree(drive.udi())) {
        const LinuxDeviceStore::StatePointer state = m_devices.find(udi);
        if (state && state->offers(Type::StorageAccess))
            volumes.append(udi);
    }
    m_client->eject(drive.record().devnode, context,
                    whenShown(volumes, false, context, std::move(done)));
}

void LinuxDiskRequests::safelyRemove(const LinuxDeviceState &drive, QObject *context,
                                     Callback done)
{
    QStringList volumes;
    for (const QString &udi : m_devices.subtree(drive.udi())) {
        const LinuxDeviceStore::StatePointer state = m_devices.find(udi);
        if (state && state->offers(Type::StorageAccess))
            volumes.append(udi);
    }
    m_client->powerOff(drive.record().devnode, context,
                       whenShown(volumes, false, context, std::move(done)));
}

bool LinuxDiskRequests::canPowerOff(const QString &deviceFile, bool *known) const
{
    return m_client->canPowerOff(deviceFile, known);
}

LinuxDiskRequests::Callback LinuxDiskRequests::whenShown(const QStringList &udis, bool accessible,
                                                         QObject *context, Callback done)
{
    const QPointer<LinuxDiskRequests> self(this);
    const QPointer<QObject> guard(context);
    return [self, udis, accessible, guard, hasContext = context != nullptr,
            done = std::move(done)](const UDisksResult &result) {
        if (!self || result.error != Corvane::NoError)
            return done(result);
        auto *wait = new Wait(self);
        wait->udis = udis;
        wait->accessible = accessible;
        wait->context = guard;
        wait->hasContext = hasContext;
        wait->done = done;
        wait->result = result;
        self->m_waits.append(wait);
        // The table's own notification may still be on its way.
        self->m_mounts->reload();
        if (self->isShown(*wait))
            return self->finish(wait, false);
        for (const QString &udi : udis) {
            if (const LinuxDeviceStore::StatePointer state = self->m_devices.find(udi))
                connect(state.data(), &LinuxDeviceState::accessibilityChanged, wait,
                        [self] { self->recheck(); });
        }
        QTimer::singleShot(settleTime, wait, [self, wait] { self->finish(wait, true); });
    };
}

bool LinuxDiskRequests::isShown(const Wait &wait) const
{
    for (const QString &udi : wait.udis) {
        const LinuxDeviceStore::StatePointer state = m_devices.find(udi);
        if (!state)
            continue;
        const LinuxAccessData &access = state->record().access;
        // An encrypted container is never accessible itself: it is done once it is not open.
        if (wait.accessible ? access.mountPoint.isEmpty() : access.accessible || access.opened)
            return false;
    }
    return true;
}

void LinuxDiskRequests::recheck()
{
    const QList<Wait *> waits = m_waits;
    for (Wait *wait : waits) {
        if (m_waits.contains(wait) && isShown(*wait))
            finish(wait, false);
    }
}

void LinuxDiskRequests::finish(Wait *wait, bool settle)
{
    if (!m_waits.removeOne(wait))
        return;
    // Deleted from the event loop: finish() may run in a slot of which it is the context. Until
    // then its connections and timer find it finished.
    wait->deleteLater();
    for (const QString &udi : settle ? wait->udis : QStringList()) {
        const LinuxDeviceStore::StatePointer state = m_devices.find(udi);
        if (!state)
            continue;
        const LinuxAccessData &access = state->record().access;
        if (wait->accessible && access.mountPoint.isEmpty() && !wait->result.mountPath.isEmpty())
            state->setMountPaths({wait->result.mountPath}, true);
        else if (!wait->accessible && access.opened)
            state->setOpened(false);
        else if (!wait->accessible && access.accessible)
            state->setMountPaths(QStringList(), true);
    }
    if (!wait->hasContext || wait->context)
        wait->done(wait->result);
}

} // namespace Linux
} // namespace Backends
} // namespace Corvane
