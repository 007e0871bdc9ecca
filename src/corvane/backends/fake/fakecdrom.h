// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_FAKE_FAKECDROM_H
#define CORVANE_BACKENDS_FAKE_FAKECDROM_H

#include "fakedevice.h"
#include "fakestorage.h"

#include <corvane/contracts/opticaldrive.h>

namespace Corvane {
namespace Backends {
namespace Fake {

// Keys "supportedMedia", "readSpeed", "writeSpeed" and "writeSpeeds", on top of the drive
// keys. By default the fake never ejects: eject() refuses. When the device's eject result is
// asynchronous, eject() emits ejectRequested, and after the result's delay, from the event
// loop, takes the drive's children (its discs) out of the machine on success and then emits
// ejectDone with the result's error and data. ejectPressed is emitted by pressEjectButton().
class FakeCdrom : public FakeStorage, public virtual Corvane::Ifaces::OpticalDrive
{
    Q_OBJECT
    Q_INTERFACES(Corvane::Ifaces::DeviceInterface Corvane::Ifaces::Block
                         Corvane::Ifaces::StorageDrive Corvane::Ifaces::OpticalDrive)
public:
    explicit FakeCdrom(FakeDevice *device);
    ~FakeCdrom() override;

public Q_SLOTS:
    Corvane::OpticalDrive::MediumTypes supportedMedia() const override;
    int readSpeed() const override;
    int writeSpeed() const override;
    QList<int> writeSpeeds() const override;
    bool eject() override;
    void pressEjectButton();

Q_SIGNALS:
    void ejectPressed(const QString &udi) override;
    void ejectDone(Corvane::ErrorType error, QVariant errorData, const QString &udi) override;
    void ejectRequested(const QString &udi);

private:
    void finishEject(const FakeDevice::OperationResult &result);

    bool m_pending = false;
};

} // namespace Fake
} // namespace Backends
} // namespace Corvane

#endif
