// SPDX-License-Identifier: MIT
#ifndef CORVANE_CONTRACTS_OPTICALDISC_H
#define CORVANE_CONTRACTS_OPTICALDISC_H

//
//  W A R N I N G
//  -------------
//
// Backend contracts are not part of the Corvane API. They may change without notice.
//

#include <corvane/contracts/storagevolume.h>
#include <corvane/interfaces/opticaldisc.h>

namespace Corvane {
namespace Ifaces {

// A disc in an optical drive.
class OpticalDisc : public virtual StorageVolume
{
public:
    ~OpticalDisc() override;

    virtual Corvane::OpticalDisc::ContentTypes availableContent() const = 0;
    virtual Corvane::OpticalDisc::DiscType discType() const = 0;
    virtual bool isAppendable() const = 0;
    virtual bool isBlank() const = 0;
    virtual bool isRewritable() const = 0;
    virtual qulonglong capacity() const = 0;
};

} // namespace Ifaces
} // namespace Corvane

Q_DECLARE_INTERFACE(Corvane::Ifaces::OpticalDisc, "org.nembra.Corvane.Ifaces.OpticalDisc/0.1")

#endif
