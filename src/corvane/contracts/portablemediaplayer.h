// SPDX-License-Identifier: MIT
#ifndef CORVANE_CONTRACTS_PORTABLEMEDIAPLAYER_H
#define CORVANE_CONTRACTS_PORTABLEMEDIAPLAYER_H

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

class PortableMediaPlayer : virtual public DeviceInterface
{
public:
    ~PortableMediaPlayer() override = default;

    virtual QStringList supportedProtocols() const = 0;
    virtual QStringList supportedDrivers(QString protocol) const = 0;
    virtual QVariant driverHandle(const QString &driver) const = 0;
};

} // namespace Ifaces
} // namespace Corvane

Q_DECLARE_INTERFACE(Corvane::Ifaces::PortableMediaPlayer, "org.nembra.Corvane.Ifaces.PortableMediaPlayer/0.1")

#endif
