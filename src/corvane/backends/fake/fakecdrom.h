// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_FAKE_FAKECDROM_H
#define CORVANE_BACKENDS_FAKE_FAKECDROM_H

#include "fakestorage.h"

#include <corvane/ifaces/opticaldrive.h>

namespace Corvane {
namespace Backends {
namespace Fake {

// Keys "supportedMedia", "readSpeed", "writeSpeed" and "writeSpeeds", on top of the drive
// keys. The fake never ejects: eject() refuses, and the two signals are only emitted by code
// that holds this object.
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

Q_SIGNALS:
    void ejectPressed(const QString &udi) override;
    void ejectDone(Corvane::ErrorType error, QVariant errorData, const QString &udi) override;
};

} // namespace Fake
} // namespace Backends
} // namespace Corvane

#endif
