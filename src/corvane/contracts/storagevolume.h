// SPDX-License-Identifier: MIT
#ifndef CORVANE_CONTRACTS_STORAGEVOLUME_H
#define CORVANE_CONTRACTS_STORAGEVOLUME_H

//
//  W A R N I N G
//  -------------
//
// Backend contracts are not part of the Corvane API. They may change without notice.
//

#include <corvane/contracts/block.h>
#include <corvane/interfaces/storagevolume.h>

namespace Corvane {
namespace Ifaces {

// A volume on a drive.
class StorageVolume : public virtual Block
{
public:
    ~StorageVolume() override;

    virtual bool isIgnored() const = 0;
    virtual Corvane::StorageVolume::UsageType usage() const = 0;
    virtual QString fsType() const = 0;
    virtual QString label() const = 0;
    virtual QString uuid() const = 0;
    virtual qulonglong size() const = 0;
    // The udi of the encrypted container holding this volume; empty when there is none.
    virtual QString encryptedContainerUdi() const = 0;
};

} // namespace Ifaces
} // namespace Corvane

Q_DECLARE_INTERFACE(Corvane::Ifaces::StorageVolume, "org.nembra.Corvane.Ifaces.StorageVolume/0.1")

#endif
