// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_FAKE_FAKESTORAGE_H
#define CORVANE_BACKENDS_FAKE_FAKESTORAGE_H

#include "fakeblock.h"
#include "fakedevice.h"

#include <corvane/contracts/storagedrive.h>

namespace Corvane {
namespace Backends {
namespace Fake {

class FakeManager;

// Keys "bus", "driveType", "isRemovable", "isHotpluggable", "size", "timeDetected",
// "timeMediaDetected" and "canPowerOff", on top of the block keys.
//
// safelyRemove() always answers as a real backend does: it emits safelyRemoveRequested, and
// after the device's result delay, from the event loop, a NoError result unmounts every
// mounted storage access below the drive (each after the ones below it), locks each unlocked container (a
// volume of usage "encrypted" with devices below it: they leave the machine), and then either
// powers the drive off (canPowerOff: safelyRemoveDone, then the drive leaves the machine with
// its children) or ejects its medium (isRemovable: its children leave, then
// safelyRemoveDone). Any other result emits safelyRemoveDone with its error and data and
// changes nothing.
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
    bool canPowerOff() const override;
    bool safelyRemove() override;

Q_SIGNALS:
    void safelyRemoveRequested(const QString &udi) override;
    void safelyRemoveDone(Corvane::ErrorType error, QVariant errorData,
                          const QString &udi) override;

private:
    void finishRemoval(const FakeDevice::OperationResult &result);
    // Unmounts and locks what lies below the drive; NoError, or why it stopped.
    Corvane::ErrorType releaseChildren(FakeManager *machine, QVariant *errorData);

    bool m_removing = false;
};

} // namespace Fake
} // namespace Backends
} // namespace Corvane

#endif
