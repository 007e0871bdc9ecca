// SPDX-License-Identifier: MIT
#include "fakevolume.h"

namespace Corvane {
namespace Backends {
namespace Fake {

using Volume = Corvane::StorageVolume;

// Serves volume queries from the fake device's properties: each getter pairs one key with the
// reader for its type, and this class stores no copy. Block queries are left to FakeBlock.
FakeVolume::FakeVolume(FakeDevice *device)
    : FakeBlock(device)
{
}

FakeVolume::~FakeVolume() = default;

bool FakeVolume::isIgnored() const
{
    return readBool(Key::VolumeIgnored);
}

Volume::UsageType FakeVolume::usage() const
{
    return readName<Volume::UsageType>(Key::Usage);
}

QString FakeVolume::fsType() const
{
    return readString(Key::FsType);
}

QString FakeVolume::label() const
{
    return readString(Key::Label);
}

QString FakeVolume::uuid() const
{
    return readString(Key::Uuid);
}

qulonglong FakeVolume::size() const
{
    return readULongLong(Key::VolumeSize);
}

QString FakeVolume::encryptedContainerUdi() const
{
    // An invalid value becomes an empty string here, so no container is named.
    return readOwnValue(Key::EncryptedContainer).toString();
}

} // namespace Fake
} // namespace Backends
} // namespace Corvane
