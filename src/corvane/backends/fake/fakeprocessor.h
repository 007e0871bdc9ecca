// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_FAKE_FAKEPROCESSOR_H
#define CORVANE_BACKENDS_FAKE_FAKEPROCESSOR_H

#include "fakedeviceinterface.h"

#include <corvane/contracts/processor.h>

namespace Corvane {
namespace Backends {
namespace Fake {

// Answers processor queries by reading the fake device's properties through the base class's typed
// readers on each call. It has no fields of its own and does not range-check the number or the
// speed.
class FakeProcessor : public FakeDeviceInterface, public Corvane::Ifaces::Processor
{
    Q_OBJECT
    Q_INTERFACES(Corvane::Ifaces::Processor)
public:
    explicit FakeProcessor(FakeDevice *device);

public Q_SLOTS:
    int number() const override;
    int maxSpeed() const override;
    bool canChangeFrequency() const override;
    Corvane::Processor::InstructionSets instructionSets() const override;
};

} // namespace Fake
} // namespace Backends
} // namespace Corvane

#endif
