// SPDX-License-Identifier: MIT
#include "processor.h"
#include "deviceinterface_p.h"

#include <corvane/contracts/processor.h>

namespace Corvane {

// Forwards processor queries to the backend's Ifaces::Processor and supplies a fallback for each.
Processor::Processor(QObject *backendObject)
    : DeviceInterface(*new DeviceInterfacePrivate, backendObject)
{ }

int Processor::number() const
{
    Q_D(const DeviceInterface);
    // A processor may really be numbered 0, so this fallback does not identify a lost backend.
    return d->forward<Ifaces::Processor>(0, &Ifaces::Processor::number);
}

int Processor::maxSpeed() const
{
    Q_D(const DeviceInterface);
    return d->forward<Ifaces::Processor>(0, &Ifaces::Processor::maxSpeed);
}

bool Processor::canChangeFrequency() const
{
    Q_D(const DeviceInterface);
    return d->forward<Ifaces::Processor>(false, &Ifaces::Processor::canChangeFrequency);
}

Processor::InstructionSets Processor::instructionSets() const
{
    Q_D(const DeviceInterface);
    // The enumerator is wrapped so that the fallback is a flag set like the result, where MMX, SSE
    // and SSE2 together read 0x1 | 0x2 | 0x4 = 0x7.
    return d->forward<Ifaces::Processor>(
        InstructionSets(NoExtensions), &Ifaces::Processor::instructionSets);
}

} // namespace Corvane
