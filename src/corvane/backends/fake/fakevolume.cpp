#include "fakevolume.h"

namespace Corvane {
namespace Backends {
namespace Fake {

using Volume = Corvane::StorageVolume;

FakeVolume::FakeVolume(FakeDevice *device)
    : FakeBlock(device)
{
}

FakeVolume::~FakeVolume() = default;

bool FakeVolume::isIgnored() const
{
    return readBool(QStringLiteral("isIgnored"));
}

Volume::UsageType FakeVolume::usage() const
{
    static const Name<Volume::UsageType> usages[] = {
        {"filesystem", Volume::FileSystem},
        {"partitiontable", Volume::PartitionTable},
        {"raid", Volume::Raid},
        {"unused", Volume::Unused},
        {"encrypted", Volume::Encrypted},
    };
    return readName(QStringLiteral("usage"), usages, Volume::Other);
}

QString FakeVolume::fsType() const
{
    return readString(QStringLiteral("fsType"));
}

QString FakeVolume::label() const
{
    return readString(QStringLiteral("label"));
}

QString FakeVolume::uuid() const
{
    return readString(QStringLiteral("uuid"));
}

qulonglong FakeVolume::size() const
{
    return readULongLong(QStringLiteral("size"));
}

QString FakeVolume::encryptedContainerUdi() const
{
    return QString();
}

} // namespace Fake
} // namespace Backends
} // namespace Corvane
