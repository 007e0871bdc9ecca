// SPDX-License-Identifier: MIT
#include "fakeopticaldisc.h"

namespace Corvane {
namespace Backends {
namespace Fake {

using Disc = Corvane::OpticalDisc;

FakeOpticalDisc::FakeOpticalDisc(FakeDevice *device)
    : FakeVolume(device)
{
}

FakeOpticalDisc::~FakeOpticalDisc() = default;

Disc::ContentTypes FakeOpticalDisc::availableContent() const
{
    // Split as stored: white space around a comma or at either end stays part of the item.
    return readNameList<Disc::ContentTypes>(Key::AvailableContent, KeepBlanks);
}

Disc::DiscType FakeOpticalDisc::discType() const
{
    return readName<Disc::DiscType>(Key::DiscType);
}

bool FakeOpticalDisc::isAppendable() const
{
    return readBool(Key::Appendable);
}

bool FakeOpticalDisc::isBlank() const
{
    return readBool(Key::Blank);
}

bool FakeOpticalDisc::isRewritable() const
{
    return readBool(Key::Rewritable);
}

qulonglong FakeOpticalDisc::capacity() const
{
    return readULongLong(Key::DiscCapacity);
}

} // namespace Fake
} // namespace Backends
} // namespace Corvane
