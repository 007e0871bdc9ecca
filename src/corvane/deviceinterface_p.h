// SPDX-License-Identifier: MIT
#ifndef CORVANE_DEVICEINTERFACE_P_H
#define CORVANE_DEVICEINTERFACE_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Corvane API. It may change without notice.
//

#include <corvane/deviceinterface.h>

#include <QtCore/QAtomicInt>
#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QPointer>

#include <functional>
#include <utility>

namespace Corvane {

class DevicePrivate;

/*
    State shared by every facade: a weak reference to the backend object and the device that
    owns the facade. The two helpers below are the whole facade mechanics: forward() reaches
    the backend through its contract (cast by interface id on every call) or answers the
    default; relaySignals() repeats the backend's notifications on the facade.
*/
class DeviceInterfacePrivate
{
public:
    DeviceInterfacePrivate();
    virtual ~DeviceInterfacePrivate();

    QObject *backendObject() const { return backendInterface.data(); }
    void setBackendObject(QObject *object) { backendInterface = object; }

    DevicePrivate *owningDevicePrivate() const { return owningDevice; }
    void setOwningDevicePrivate(DevicePrivate *device) { owningDevice = device; }

    // The live backend object seen through Contract, found by the contract's interface id;
    // null when the object is gone or does not implement Contract.
    template<typename Contract>
    Contract *contract() const
    {
        QObject *object = backendInterface.data();
        return object ? qobject_cast<Contract *>(object) : nullptr;
    }

    // Calls a contract operation on the live backend object, or answers defaultValue.
    template<typename Contract, typename R, typename Method, typename... Args>
    R forward(R defaultValue, Method method, Args &&...args) const
    {
        Contract *backend = contract<Contract>();
        if (!backend)
            return defaultValue;
        return R(std::invoke(method, backend, std::forward<Args>(args)...));
    }

    // Connects each signal that the facade's classes declare to the backend object's signal of
    // the same signature, in declaration order. A signal the backend lacks leaves the facade's
    // signal silent, without a connect warning.
    static void relaySignals(QObject *backend, DeviceInterface *facade);

    // The signatures of the signals that facadeClass declares (its own and those of the
    // facades it refines) for which backendClass has no signal of the same signature, but for
    // the optional signals of the interface type table. Each of them would stay silent: a
    // backend class declares every one, as a signal, with the facade's signature.
    static QList<QByteArray> unrelayedSignals(const QMetaObject *backendClass,
                                             const QMetaObject *facadeClass);

    // In debug builds, stops the program when the class of backend lacks a signal that
    // unrelayedSignals() names, once per pair of classes and thread; nothing in release builds.
    // Objects without a meta-object of their own (no Q_OBJECT) declare no signals and are left
    // alone: they are no backend classes.
    static void checkRelays(const QObject *backend, const QMetaObject *facadeClass);

    // Relays the backend's signals on the facade the first time this is called. The facade
    // calls it once something connects to one of its own signals: most facades are only read,
    // and their relays would cost more memory and time than the facade itself.
    void relaySignalsOnce(DeviceInterface *facade);

private:
    QPointer<QObject> backendInterface;
    DevicePrivate *owningDevice = nullptr;
    QAtomicInt relayed;
};

} // namespace Corvane

#endif
