// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_FAKE_FAKEOPTICALDISC_H
#define CORVANE_BACKENDS_FAKE_FAKEOPTICALDISC_H

#include "fakevolume.h"

#include <corvane/contracts/opticaldisc.h>

namespace Corvane {
namespace Backends {
namespace Fake {

// Keys "availableContent", "discType", "isAppendable", "isBlank", "isRewritable" and
// "capacity", on top of the volume keys.
class FakeOpticalDisc : public FakeVolume, public virtual Corvane::Ifaces::OpticalDisc
{
    Q_OBJECT
    Q_INTERFACES(Corvane::Ifaces::DeviceInterface Corvane::Ifaces::Block
                         Corvane::Ifaces::StorageVolume Corvane::Ifaces::OpticalDisc)
public:
    explicit FakeOpticalDisc(FakeDevice *device);
    ~FakeOpticalDisc() override;

public Q_SLOTS:
    Corvane::OpticalDisc::ContentTypes availableContent() const override;
    Corvane::OpticalDisc::DiscType discType() const override;
    bool isAppendable() const override;
    bool isBlank() const override;
    bool isRewritable() const override;
    qulonglong capacity() const override;
};

} // namespace Fake
} // namespace Backends
} // namespace Corvane

#endif
