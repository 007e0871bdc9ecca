// SPDX-License-Identifier: MIT
#ifndef CORVANE_CONTRACTS_DEVICE_H
#define CORVANE_CONTRACTS_DEVICE_H

//
//  W A R N I N G
//  -------------
//
// Backend contracts are not part of the Corvane API. They may change without notice.
//

#include <corvane/deviceinterface.h>

#include <QtCore/QObject>
#include <QtCore/QStringList>

namespace Corvane {
namespace Ifaces {

// One backend object per device: its identity, presentation strings and interface objects.
class Device : public QObject
{
    Q_OBJECT
public:
    explicit Device(QObject *parent = nullptr);
    ~Device() override;

    virtual QString udi() const = 0;
    // Null for a root device.
    virtual QString parentUdi() const;
    virtual QString vendor() const = 0;
    virtual QString product() const = 0;
    virtual QString icon() const = 0;
    virtual QStringList emblems() const = 0;
    // Defaults to description().
    virtual QString displayName() const;
    virtual QString description() const = 0;
    virtual bool hasInterface(const Corvane::DeviceInterface::Type &type) const = 0;
    // A new backend interface object for type, or null when the device does not offer it.
    // The object must be owned by the backend (a child of this object).
    virtual QObject *makeInterface(const Corvane::DeviceInterface::Type &type) = 0;
};

} // namespace Ifaces
} // namespace Corvane

#endif
