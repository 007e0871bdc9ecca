// SPDX-License-Identifier: MIT
#include "fakeprocessor.h"

namespace Corvane {
namespace Backends {
namespace Fake {

FakeProcessor::FakeProcessor(FakeDevice *device)
    : FakeDeviceInterface(device)
{ }

int FakeProcessor::number() const
{
    return readInt(Key::ProcessorNumber);
}

int FakeProcessor::maxSpeed() const
{
    return readInt(Key::MaxSpeed);
}

bool FakeProcessor::canChangeFrequency() const
{
    return readBool(Key::CanChangeFrequency);
}

Corvane::Processor::InstructionSets FakeProcessor::instructionSets() const
{
    // The list is split as stored: an item with blanks around it names nothing.
    return readNameList<Corvane::Processor::InstructionSets>(Key::InstructionSets, KeepBlanks);
}

} // namespace Fake
} // namespace Backends
} // namespace Corvane
