// SPDX-License-Identifier: MIT
#ifndef CORVANE_DEVICE_P_H
#define CORVANE_DEVICE_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Corvane API. It may change without notice.
//

#include <corvane/device.h>

#include "deviceinterface_p.h"

#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSharedData>

namespace Corvane {

namespace Ifaces {
class Device;
}

// The part shared by every handle of one UDI in one thread. It owns the backend device object
// and caches the facades handed out so far.
class DevicePrivate : public QObject, public QSharedData
{
    Q_OBJECT
public:
    explicit DevicePrivate(const QString &udi);
    ~DevicePrivate() override;

    QString udi() const { return m_udi; }

    QObject *backendObject() const { return m_backend.data(); }
    // The backend device object as a device contract, or null.
    Ifaces::Device *backendDevice() const;

    // Replaces the backend device object, dropping every facade of the device.
    void attachBackend(QObject *object);

    DeviceInterface *cachedInterface(DeviceInterface::Type type) const;
    void cacheInterface(DeviceInterface::Type type, DeviceInterface *iface);

    // The facade of type for this device: cached, or made from the backend's interface object.
    DeviceInterface *interface(DeviceInterface::Type type);
    // The backend interface object behind interface(type), or null.
    QObject *interfaceBackendObject(DeviceInterface::Type type);

    // The facade of type around backendObject, or null when the type has no facade or the
    // object does not answer the type's interface id. The object is left alone in that case.
    static DeviceInterface *createFacade(DeviceInterface::Type type, QObject *backendObject);

    // True once the part has been scheduled for deferred deletion; it is never handed out again.
    bool isDeletionPending() const { return m_deletionPending; }

    // Like attachBackend(nullptr), but never schedules a deletion: used by the destructor and
    // when the thread's manager goes away while handles still hold this part.
    void detachBackend();

    // A new Facade around backendObject; it relays the backend's notifications from the first
    // connection to one of its signals on. Facade constructors are private to this class:
    // facades are made through the interface type table.
    template<class Facade>
    static DeviceInterface *makeFacade(QObject *backendObject)
    {
        DeviceInterfacePrivate::checkRelays(backendObject, &Facade::staticMetaObject);
        return new Facade(backendObject);
    }

private:
    // The backend device object was destroyed from outside while facades hung on it: the
    // device becomes invalid as after a removal.
    void onBackendDestroyed();
    void deleteBackend();
    void dropInterfaces(bool scheduleDeletion);

    QString m_udi;
    QPointer<QObject> m_backend;
    QMap<DeviceInterface::Type, QPointer<DeviceInterface>> m_interfaces;
    bool m_deletionPending = false;
};

} // namespace Corvane

#endif
