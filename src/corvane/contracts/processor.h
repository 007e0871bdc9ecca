// SPDX-License-Identifier: MIT
#ifndef CORVANE_CONTRACTS_PROCESSOR_H
#define CORVANE_CONTRACTS_PROCESSOR_H

//
//  W A R N I N G
//  -------------
//
// Backend contracts are not part of the Corvane API. They may change without notice.
//

#include <corvane/contracts/deviceinterface.h>
#include <corvane/interfaces/processor.h>

namespace Corvane {
namespace Ifaces {

class Processor : virtual public DeviceInterface
{
public:
    ~Processor() override = default;

    virtual int number() const = 0;
    virtual int maxSpeed() const = 0;
    virtual bool canChangeFrequency() const = 0;
    virtual Corvane::Processor::InstructionSets instructionSets() const = 0;
};

} // namespace Ifaces
} // namespace Corvane

Q_DECLARE_INTERFACE(Corvane::Ifaces::Processor, "org.nembra.Corvane.Ifaces.Processor/0.1")

#endif
