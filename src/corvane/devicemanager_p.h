// SPDX-License-Identifier: MIT
#ifndef CORVANE_DEVICEMANAGER_P_H
#define CORVANE_DEVICEMANAGER_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Corvane API. It may change without notice.
//

#include <corvane/devicenotifier.h>

#include <QtCore/QExplicitlySharedDataPointer>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QPointer>

namespace Corvane {

class DevicePrivate;

namespace Ifaces {
class DeviceManager;
}

// The per-thread device manager: owns the backends the registry chose for the thread, caches
// one private part per UDI and follows the backends' hotplug signals before re-announcing them.
// The contract it keeps with the backends (threads, blocking, order of announcements) is
// written in contracts/devicemanager.h.
class DeviceManagerPrivate : public DeviceNotifier
{
    Q_OBJECT
public:
    // The backends that the registry chooses for the thread.
    DeviceManagerPrivate();
    // The given backends, owned from now on: how tests run the manager on backends of their own.
    explicit DeviceManagerPrivate(const QList<Ifaces::DeviceManager *> &backends);
    ~DeviceManagerPrivate() override;

    // The calling thread's manager, created on first use.
    static DeviceManagerPrivate *self();
    // Destroys the calling thread's manager, so that the next use builds a new one that reads
    // the environment again. Handles still alive become invalid devices. Used by tests.
    static void resetThreadManager();
    // Makes manager, owned from now on, the calling thread's in place of the one it had. Used
    // by tests that run the thread on backends of their own.
    static void setThreadManager(DeviceManagerPrivate *manager);

    // The part shared by every handle of udi in this thread; the caller takes a reference.
    DevicePrivate *privateForUdi(const QString &udi);
    // A new backend device object for udi, owned by the caller, or null.
    QObject *backendDeviceFor(const QString &udi);

    // The thread's backend managers (Ifaces::DeviceManager), in the registry's order. A copy,
    // so callers may iterate while it changes.
    QList<QObject *> backends() const { return m_backends; }

    // Whether every backend has its first picture (DeviceNotifier::isReady()).
    bool allBackendsReady() const { return m_ready; }

private:
    // A backend's ready(): the notifier is ready once the last backend is.
    void onBackendReady();

    // A backend's deviceAdded: a part still held for udi gets a backend object again, then
    // the notifier announces the device.
    void onBackendDeviceAdded(const QString &udi);
    // A backend's deviceRemoved: the part of udi drops its backend object and facades, then
    // the notifier announces the removal.
    void onBackendDeviceRemoved(const QString &udi);
    // Drops the entries of parts that are gone, once the cache has grown to twice its size at
    // the last sweep, so that the sweeps cost a constant time per part made.
    void sweepIfGrown();

    QList<QObject *> m_backends;
    bool m_ready = false;
    QExplicitlySharedDataPointer<DevicePrivate> nullPrivate;
    // The parts of this thread's handles. Handles stay in their thread, so a part in the cache
    // is destroyed in this thread: at once when its last handle goes, later by its deferred
    // deletion after its device's removal, or by this manager's destructor. The cache is not
    // told: a connection to each part's destruction would cost more memory than the part; the
    // guarded pointer turns null instead. Entries of parts that are gone are
    // replaced on the next use of their UDI, or swept. Only parts that outlive this manager
    // (detached by its destructor and in no cache any more) may go in another thread, with a
    // handle that left a finishing thread.
    QHash<QString, QPointer<DevicePrivate>> udiToPrivate;
    qsizetype nextSweepSize = 0;
};

} // namespace Corvane

#endif
