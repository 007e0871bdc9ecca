// SPDX-License-Identifier: MIT
#include "linuxprocessor.h"

namespace Corvane {
namespace Backends {
namespace Linux {

// Reports a processor from values already worked out in the device's state. Nothing is read from
// the system here, so the answers are as current as that state.
LinuxProcessor::LinuxProcessor(LinuxDevice *device)
    : LinuxDeviceInterface(device)
{
}

LinuxProcessor::~LinuxProcessor() = default;

int LinuxProcessor::number() const
{
    return state()->cpuNumber;
}

int LinuxProcessor::maxSpeed() const
{
    return state()->maxSpeed;
}

bool LinuxProcessor::canChangeFrequency() const
{
    return state()->canChangeFrequency;
}

Corvane::Processor::InstructionSets LinuxProcessor::instructionSets() const
{
    // The explicit conversion turns the state's value into the flag type of the interface.
    return Corvane::Processor::InstructionSets(state()->instructionSets);
}

} // namespace Linux
} // namespace Backends
} // namespace Corvane
