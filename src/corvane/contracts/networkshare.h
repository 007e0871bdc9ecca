// SPDX-License-Identifier: MIT
#ifndef CORVANE_CONTRACTS_NETWORKSHARE_H
#define CORVANE_CONTRACTS_NETWORKSHARE_H

//
//  W A R N I N G
//  -------------
//
// Backend contracts are not part of the Corvane API. They may change without notice.
//

#include <corvane/contracts/deviceinterface.h>
#include <corvane/interfaces/networkshare.h>

#include <QtCore/QUrl>

namespace Corvane {
namespace Ifaces {

class NetworkShare : virtual public DeviceInterface
{
public:
    ~NetworkShare() override = default;

    virtual Corvane::NetworkShare::ShareType type() const = 0;
    virtual QUrl url() const = 0;
};

} // namespace Ifaces
} // namespace Corvane

Q_DECLARE_INTERFACE(Corvane::Ifaces::NetworkShare, "org.nembra.Corvane.Ifaces.NetworkShare/0.1")

#endif
