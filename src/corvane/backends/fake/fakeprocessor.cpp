#include "fakeprocessor.h"

namespace Corvane {
namespace Backends {
namespace Fake {

FakeProcessor::FakeProcessor(FakeDevice *device)
    : FakeDeviceInterface(device)
{ }

int FakeProcessor::number() const
{
    return readInt(QStringLiteral("number"));
}

int FakeProcessor::maxSpeed() const
{
    return readInt(QStringLiteral("maxSpeed"));
}

bool FakeProcessor::canChangeFrequency() const
{
    return readBool(QStringLiteral("canChangeFrequency"));
}

Corvane::Processor::InstructionSets FakeProcessor::instructionSets() const
{
    using Set = Corvane::Processor;
    static const Name<Set::InstructionSet> names[] = {
        {"mmx", Set::IntelMmx},
        {"sse", Set::IntelSse},
        {"sse2", Set::IntelSse2},
        {"sse3", Set::IntelSse3},
        {"sse4", Set::IntelSse4},
        {"3dnow", Set::Amd3DNow},
        {"altivec", Set::AltiVec},
    };

    // The list is split as stored: an item with blanks around it names nothing.
    Set::InstructionSets sets = Set::NoExtensions;
    const QStringList items = readList(QStringLiteral("instructionSets"), KeepBlanks);
    for (const QString &item : items)
        sets |= lookupName(item, names, Set::NoExtensions);
    return sets;
}

} // namespace Fake
} // namespace Backends
} // namespace Corvane
