// SPDX-License-Identifier: MIT
#ifndef CORVANE_PROCESSOR_H
#define CORVANE_PROCESSOR_H

#include <Corvane/deviceinterface.h>

#include <QtCore/QFlags>

namespace Corvane {

/*!
    \class Corvane::Processor
    A processor of the machine: its number, its top speed, whether its frequency can change and
    the instruction-set extensions it supports.
*/
class CORVANE_EXPORT Processor : public DeviceInterface
{
    Q_OBJECT
    Q_PROPERTY(int number READ number)
    // The getter answers an int; the property carries it as an unsigned 64-bit value.
    Q_PROPERTY(qulonglong maxSpeed READ maxSpeed)
    Q_PROPERTY(bool canChangeFrequency READ canChangeFrequency)
    Q_PROPERTY(InstructionSets instructionSets READ instructionSets)
public:
    /*! Instruction-set extensions. IntelSse4 and IntelSse41 are one value. */
    enum InstructionSet : int {
        NoExtensions = 0x0,
        IntelMmx = 0x1,
        IntelSse = 0x2,
        IntelSse2 = 0x4,
        IntelSse3 = 0x8,
        IntelSsse3 = 0x80,
        IntelSse4 = 0x10,
        IntelSse41 = 0x10,
        IntelSse42 = 0x100,
        Amd3DNow = 0x20,
        AltiVec = 0x40
    };
    Q_DECLARE_FLAGS(InstructionSets, InstructionSet)
    Q_FLAG(InstructionSets)

    /*! The interface type of this facade, for Device::as(). */
    static constexpr Type deviceInterfaceType() { return DeviceInterface::Processor; }

    /*! The processor's number among the machine's processors; 0 when the backend is gone. */
    int number() const;
    /*! The maximum speed; 0 when the backend is gone. */
    int maxSpeed() const;
    /*! Whether the frequency can change; false when the backend is gone. */
    bool canChangeFrequency() const;
    /*! The supported extensions; NoExtensions when the backend is gone. */
    InstructionSets instructionSets() const;

private:
    explicit Processor(QObject *backendObject);

    friend class DevicePrivate;
};

} // namespace Corvane

Q_DECLARE_OPERATORS_FOR_FLAGS(Corvane::Processor::InstructionSets)

#endif
