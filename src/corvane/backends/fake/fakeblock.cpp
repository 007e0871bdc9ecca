#include "fakeblock.h"

namespace Corvane {
namespace Backends {
namespace Fake {

FakeBlock::FakeBlock(FakeDevice *device)
    : FakeDeviceInterface(device)
{
}

FakeBlock::~FakeBlock() = default;

int FakeBlock::deviceMajor() const
{
    return readInt(QStringLiteral("major"));
}

int FakeBlock::deviceMinor() const
{
    return readInt(QStringLiteral("minor"));
}

QString FakeBlock::device() const
{
    return readString(QStringLiteral("device"));
}

} // namespace Fake
} // namespace Backends
} // namespace Corvane
