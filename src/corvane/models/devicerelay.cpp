// SPDX-License-Identifier: MIT
#include "devicerelay_p.h"

#include <corvane/deviceinterface.h>

#include <QtCore/QMetaMethod>

namespace Corvane {

// Funnels the signals of a device's interface objects into one changed() signal carrying its UDI:
// follow() makes the connections and onFacadeSignal() emits.
DeviceRelay::DeviceRelay(const QString &udi, QObject *parent)
    : QObject(parent)
    , m_udi(udi)
{
}

DeviceRelay::~DeviceRelay() = default;

void DeviceRelay::follow(DeviceInterface *facade)
{
    static const QMetaMethod relay = [] {
        const QMetaObject &meta = DeviceRelay::staticMetaObject;
        return meta.method(meta.indexOfSlot("onFacadeSignal()"));
    }();
    // A destroyed facade leaves a null QPointer, dropped here, so a new facade at a reused address
    // still gets connected.
    m_followed.removeAll(nullptr);
    if (!facade || m_followed.contains(facade))
        return;
    m_followed.append(facade);
    const QMetaObject *meta = facade->metaObject();
    // Starting past QObject's methods keeps destroyed() and objectNameChanged() out.
    for (int m = QObject::staticMetaObject.methodCount(); m < meta->methodCount(); ++m) {
        const QMetaMethod signal = meta->method(m);
        if (signal.methodType() == QMetaMethod::Signal)
            connect(facade, signal, this, relay);
    }
}

void DeviceRelay::onFacadeSignal()
{
    Q_EMIT changed(m_udi);
}

} // namespace Corvane
