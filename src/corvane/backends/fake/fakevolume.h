// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_FAKE_FAKEVOLUME_H
#define CORVANE_BACKENDS_FAKE_FAKEVOLUME_H

#include "fakeblock.h"

#include <corvane/contracts/storagevolume.h>

namespace Corvane {
namespace Backends {
namespace Fake {

// Keys "isIgnored", "usage", "fsType", "label", "uuid" and "size", on top of the block keys.
// A fake volume never lives in an encrypted container.
class FakeVolume : public FakeBlock, public virtual Corvane::Ifaces::StorageVolume
{
    Q_OBJECT
    Q_INTERFACES(Corvane::Ifaces::DeviceInterface Corvane::Ifaces::Block
                         Corvane::Ifaces::StorageVolume)
public:
    explicit FakeVolume(FakeDevice *device);
    ~FakeVolume() override;

public Q_SLOTS:
    bool isIgnored() const override;
    Corvane::StorageVolume::UsageType usage() const override;
    QString fsType() const override;
    QString label() const override;
    QString uuid() const override;
    qulonglong size() const override;
    QString encryptedContainerUdi() const override;
};

} // namespace Fake
} // namespace Backends
} // namespace Corvane

#endif
