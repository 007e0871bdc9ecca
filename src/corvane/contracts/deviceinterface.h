// SPDX-License-Identifier: MIT
#ifndef CORVANE_CONTRACTS_DEVICEINTERFACE_H
#define CORVANE_CONTRACTS_DEVICEINTERFACE_H

//
//  W A R N I N G
//  -------------
//
// Backend contracts are not part of the Corvane API. They may change without notice.
//

#include <QtCore/QObject>

namespace Corvane {
namespace Ifaces {

// Root of every family contract. Families derive from it publicly and virtually, so an object
// that implements several contracts holds one shared root.
class DeviceInterface
{
public:
    virtual ~DeviceInterface();
};

} // namespace Ifaces
} // namespace Corvane

Q_DECLARE_INTERFACE(Corvane::Ifaces::DeviceInterface, "org.nembra.Corvane.Ifaces.DeviceInterface/0.1")

#endif
