// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_FAKE_FAKEBLOCK_H
#define CORVANE_BACKENDS_FAKE_FAKEBLOCK_H

#include "fakedeviceinterface.h"

#include <corvane/contracts/block.h>

namespace Corvane {
namespace Backends {
namespace Fake {

// Keys "major", "minor" and "device".
class FakeBlock : public FakeDeviceInterface, public virtual Corvane::Ifaces::Block
{
    Q_OBJECT
    Q_INTERFACES(Corvane::Ifaces::DeviceInterface Corvane::Ifaces::Block)
public:
    // Explicit, so that a FakeDevice pointer is not turned into an interface object by an implicit
    // conversion.
    explicit FakeBlock(FakeDevice *device);
    ~FakeBlock() override;

public Q_SLOTS:
    // Being slots, these getters can also be invoked by name through Qt's meta-object system, not
    // just through the Block interface.
    int deviceMajor() const override;
    int deviceMinor() const override;
    QString device() const override;
};

} // namespace Fake
} // namespace Backends
} // namespace Corvane

#endif
