// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_LINUX_LINUXPROCESSOR_H
#define CORVANE_BACKENDS_LINUX_LINUXPROCESSOR_H

#include "linuxdeviceinterface.h"

#include <corvane/contracts/processor.h>

namespace Corvane {
namespace Backends {
namespace Linux {

// A cpuN device: its number, its speed from cpufreq or else /proc/cpuinfo, its instruction
// sets from the cpuinfo flags.
class LinuxProcessor : public LinuxDeviceInterface, public Corvane::Ifaces::Processor
{
    Q_OBJECT
    Q_INTERFACES(Corvane::Ifaces::DeviceInterface Corvane::Ifaces::Processor)
public:
    explicit LinuxProcessor(LinuxDevice *device);
    ~LinuxProcessor() override;

    int number() const override;
    int maxSpeed() const override;
    bool canChangeFrequency() const override;
    Corvane::Processor::InstructionSets instructionSets() const override;
};

} // namespace Linux
} // namespace Backends
} // namespace Corvane

#endif
