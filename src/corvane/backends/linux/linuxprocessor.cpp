// SPDX-License-Identifier: MIT
#include "linuxprocessor.h"

namespace Corvane {
namespace Backends {
namespace Linux {

// Hands out the processor part of the device's record, read afresh at each call, so nothing is
// computed or kept here. The instruction sets are converted to the contract's flags type, whose
// bit values the record must use.
LinuxProcessor::LinuxProcessor(LinuxDevice *device)
    : LinuxDeviceInterface(device)
{
}

LinuxProcessor::~LinuxProcessor() = default;

int LinuxProcessor::number() const
{
    return record().processor.number;
}

int LinuxProcessor::maxSpeed() const
{
    return record().processor.maxSpeed;
}

bool LinuxProcessor::canChangeFrequency() const
{
    return record().processor.canChangeFrequency;
}

Corvane::Processor::InstructionSets LinuxProcessor::instructionSets() const
{
    return Corvane::Processor::InstructionSets(record().processor.instructionSets);
}

} // namespace Linux
} // namespace Backends
} // namespace Corvane
