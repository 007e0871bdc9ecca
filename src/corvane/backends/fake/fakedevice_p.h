// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_FAKE_FAKEDEVICE_P_H
#define CORVANE_BACKENDS_FAKE_FAKEDEVICE_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Corvane API. It may change without notice.
//

#include "fakedevice.h"
#include "fakepropertystore.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>

#include <memory>

#include <corvane/deviceinterface.h>

namespace Corvane {
namespace Backends {
namespace Fake {

class FakeChildIndex;

// The state shared by every FakeDevice copied from one device.
class FakeDevice::Private : public QObject
{
    Q_OBJECT
public:
    QString udi;
    FakePropertyStore properties;
    // Raw properties kept apart from the keys: no interface reads them. Most devices have
    // none, and hold no store for them.
    std::unique_ptr<FakePropertyStore> raw;
    // The types named by the "interfaces" list when the device was made: bit n for the value n,
    // and a flag for Last, the one named value beyond 31.
    quint32 interfaceBits = 0;
    bool offersLast = false;
    bool locked = false;
    QString lockReason;
    bool broken = false;
    // Results set through the control API, by operation; they win over the device's keys.
    QHash<int, FakeDevice::OperationResult> results;
    QPointer<QObject> machine;
    // The index of the machine that holds the device while it is plugged, told of changes of
    // its "parent" property; null once unplugged, so that copies left in handles touch nothing.
    FakeChildIndex *childIndex = nullptr;

    void addInterface(Corvane::DeviceInterface::Type type)
    {
        if (type == Corvane::DeviceInterface::Last)
            offersLast = true;
        else if (type >= 0 && type < 32)
            interfaceBits |= quint32(1) << type;
    }
    bool offers(Corvane::DeviceInterface::Type type) const
    {
        if (type == Corvane::DeviceInterface::Last)
            return offersLast;
        return type >= 0 && type < 32 && (interfaceBits & (quint32(1) << type));
    }

Q_SIGNALS:
    void propertyChanged(const QMap<QString, int> &changes);
    void conditionRaised(const QString &condition, const QString &reason);
};

} // namespace Fake
} // namespace Backends
} // namespace Corvane

#endif
