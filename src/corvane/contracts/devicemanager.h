// SPDX-License-Identifier: MIT
#ifndef CORVANE_CONTRACTS_DEVICEMANAGER_H
#define CORVANE_CONTRACTS_DEVICEMANAGER_H

//
//  W A R N I N G
//  -------------
//
// Backend contracts are not part of the Corvane API. They may change without notice.
//

#include <corvane/deviceinterface.h>

#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QStringList>

namespace Corvane {
namespace Ifaces {

/*
    One source of devices. Every UDI it owns starts with udiRoot().

    Threads. Each thread that uses the library has its own device manager (DeviceManagerPrivate),
    which creates its own instance of every backend it runs, through the backend's factory
    (backendregistry_p.h), in that thread, at the thread's first device operation. The manager
    and every object it makes (device objects, their interface objects) belong to that thread
    and are called only from it: no operation of a contract needs to be safe across threads,
    and nothing is locked. A backend keeps no mutable state shared with the instances of other
    threads. Its signals, and those of its device and interface objects, are emitted in that
    thread; work done in a thread of the backend's own reaches it through a queued call first.
    The core destroys the manager in the same thread, when the thread ends or its device
    manager is reset, after destroying every device object that it made through makeDevice().
    The thread's event loop may not run again by then: the destructor relies on no deferred
    deletion or queued event.

    Never block. Every call comes from the thread that uses the library, often an
    application's user interface thread, and answers from what the backend already holds. The
    factory's canRun() only looks whether what the backend needs is there (a file, a kernel
    interface); create() may read the machine's present state once (a few milliseconds), but
    waits for no other process. Changes arrive
    through the thread's event loop (QSocketNotifier, file watches); system services are called
    asynchronously, and their answers are announced by signals when they come.

    Announcements. deviceAdded(udi) comes once the backend knows the device: the core asks
    makeDevice(udi) at once for handles that are already held. deviceRemoved(udi) comes once
    the backend has forgotten it: allUdis() no longer lists it. Receivers run during the
    emission and may call any operation of the manager. When a device goes together with the
    devices below it, each gets its deviceRemoved, children before their parent (deepest
    first); devices that come together are announced parents before their children, so that a
    device's parent is known by the time the device is announced. On deviceRemoved the core
    destroys the device object it holds for udi, and with it its interface objects: a backend
    keeps no unguarded pointer to the objects it handed out.

    The first picture. A backend is ready once it lists every device it can learn of without
    waiting any longer: what it read at creation, and the answers of the system services it
    asked then (each answered, found absent, or given up after the call's time-out). Devices
    that the answers add are announced by deviceAdded() before ready(). A backend that has its
    picture at creation keeps the default, ready at once; one that waits answers false from
    isReady() until then and emits ready() once, from the thread's event loop, as it turns
    true. It stays ready for good: what changes later is announced as hotplug.
*/
class DeviceManager : public QObject
{
    Q_OBJECT
public:
    explicit DeviceManager(QObject *parent = nullptr);
    ~DeviceManager() override;

    virtual QString udiRoot() const = 0;
    virtual QSet<Corvane::DeviceInterface::Type> interfaceTypes() const = 0;
    virtual QStringList allUdis() = 0;
    // The devices offering type, restricted to direct children of parentUdi when it is not empty.
    virtual QStringList udisOfType(const QString &parentUdi, Corvane::DeviceInterface::Type type) = 0;
    // A new backend device object owned by the caller, or null for an unknown UDI.
    virtual QObject *makeDevice(const QString &udi) = 0;
    // Whether the first picture is complete; true unless the backend overrides it.
    virtual bool isReady() const;

Q_SIGNALS:
    void deviceAdded(const QString &udi);
    void deviceRemoved(const QString &udi);
    // isReady() turned true; emitted once, never by a backend that was ready at creation.
    void ready();
};

} // namespace Ifaces
} // namespace Corvane

#endif
