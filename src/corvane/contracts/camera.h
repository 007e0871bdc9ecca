// SPDX-License-Identifier: MIT
#ifndef CORVANE_CONTRACTS_CAMERA_H
#define CORVANE_CONTRACTS_CAMERA_H

//
//  W A R N I N G
//  -------------
//
// Backend contracts are not part of the Corvane API. They may change without notice.
//

#include <corvane/contracts/deviceinterface.h>

#include <QtCore/QStringList>
#include <QtCore/QVariant>

namespace Corvane {
namespace Ifaces {

class Camera : virtual public DeviceInterface
{
public:
    ~Camera() override = default;

    virtual QStringList supportedProtocols() const = 0;
    virtual QStringList supportedDrivers(QString protocol) const = 0;
    virtual QVariant driverHandle(const QString &driver) const = 0;
};

} // namespace Ifaces
} // namespace Corvane

Q_DECLARE_INTERFACE(Corvane::Ifaces::Camera, "org.nembra.Corvane.Ifaces.Camera/0.1")

#endif
