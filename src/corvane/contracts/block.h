// SPDX-License-Identifier: MIT
#ifndef CORVANE_CONTRACTS_BLOCK_H
#define CORVANE_CONTRACTS_BLOCK_H

//
//  W A R N I N G
//  -------------
//
// Backend contracts are not part of the Corvane API. They may change without notice.
//

#include <corvane/contracts/deviceinterface.h>

#include <QtCore/QString>

namespace Corvane {
namespace Ifaces {

// A block device: its device numbers and device node. Root of the storage drive and storage
// volume contracts.
class Block : public virtual DeviceInterface
{
public:
    ~Block() override;

    virtual int deviceMajor() const = 0;
    virtual int deviceMinor() const = 0;
    virtual QString device() const = 0;
};

} // namespace Ifaces
} // namespace Corvane

Q_DECLARE_INTERFACE(Corvane::Ifaces::Block, "org.nembra.Corvane.Ifaces.Block/0.1")

#endif
