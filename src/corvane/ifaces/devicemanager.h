// SPDX-License-Identifier: MIT
#ifndef CORVANE_IFACES_DEVICEMANAGER_H
#define CORVANE_IFACES_DEVICEMANAGER_H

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

// One source of devices. Every UDI it owns starts with udiRoot().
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

Q_SIGNALS:
    void deviceAdded(const QString &udi);
    void deviceRemoved(const QString &udi);
};

} // namespace Ifaces
} // namespace Corvane

#endif
