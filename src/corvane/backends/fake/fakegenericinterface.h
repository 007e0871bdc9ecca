// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_FAKE_FAKEGENERICINTERFACE_H
#define CORVANE_BACKENDS_FAKE_FAKEGENERICINTERFACE_H

#include "fakedeviceinterface.h"

#include <corvane/contracts/genericinterface.h>

namespace Corvane {
namespace Backends {
namespace Fake {

// Hands every call to the host device and repeats its two signals.
class FakeGenericInterface : public FakeDeviceInterface, public Corvane::Ifaces::GenericInterface
{
    Q_OBJECT
    Q_INTERFACES(Corvane::Ifaces::GenericInterface)
public:
    explicit FakeGenericInterface(FakeDevice *device);

    QVariant property(const QString &key) const override;
    QMap<QString, QVariant> allProperties() const override;
    bool propertyExists(const QString &key) const override;

Q_SIGNALS:
    void propertyChanged(const QMap<QString, int> &changes) override;
    void conditionRaised(const QString &condition, const QString &reason) override;
};

} // namespace Fake
} // namespace Backends
} // namespace Corvane

#endif
