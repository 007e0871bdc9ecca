// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_FAKE_FAKESTORAGE_H
#define CORVANE_BACKENDS_FAKE_FAKESTORAGE_H

#include "fakeblock.h"

#include <corvane/ifaces/storagedrive.h>

namespace Corvane {
namespace Backends {
namespace Fake {

// Keys "bus", "driveType", "isRemovable", "isHotpluggable", "size", "timeDetected" and
// "timeMediaDetected", on top of the block keys.
class FakeStorage : public FakeBlock, public virtual Corvane::Ifaces::StorageDrive
{
    Q_OBJECT
    Q_INTERFACES(Corvane::Ifaces::DeviceInterface Corvane::Ifaces::Block
                         Corvane::Ifaces::StorageDrive)
public:
    explicit FakeStorage(FakeDevice *device);
    ~FakeStorage() override;

public Q_SLOTS:
    Corvane::StorageDrive::Bus bus() const override;
    Corvane::StorageDrive::DriveType driveType() const override;
    bool isRemovable() const override;
    bool isHotpluggable() const override;
    qulonglong size() const override;
    QDateTime timeDetected() const override;
    QDateTime timeMediaDetected() const override;
};

} // namespace Fake
} // namespace Backends
} // namespace Corvane

#endif
