// SPDX-License-Identifier: MIT
#include "fakeblock.h"

namespace Corvane {
namespace Backends {
namespace Fake {

// Answers the block interface from the properties of its fake device. The class holds no values of
// its own; each getter asks the inherited read functions for one key.
FakeBlock::FakeBlock(FakeDevice *device)
    : FakeDeviceInterface(device)
{
}

FakeBlock::~FakeBlock() = default;

int FakeBlock::deviceMajor() const
{
    return readInt(Key::Major);
}

int FakeBlock::deviceMinor() const
{
    return readInt(Key::Minor);
}

QString FakeBlock::device() const
{
    return readString(Key::BlockDevice);
}

} // namespace Fake
} // namespace Backends
} // namespace Corvane
