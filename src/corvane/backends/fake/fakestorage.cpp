// SPDX-License-Identifier: MIT
#include "fakestorage.h"

namespace Corvane {
namespace Backends {
namespace Fake {

using Drive = Corvane::StorageDrive;

FakeStorage::FakeStorage(FakeDevice *device)
    : FakeBlock(device)
{
}

FakeStorage::~FakeStorage() = default;

Drive::Bus FakeStorage::bus() const
{
    return readName<Drive::Bus>(Key::Bus);
}

Drive::DriveType FakeStorage::driveType() const
{
    return readName<Drive::DriveType>(Key::DriveType);
}

bool FakeStorage::isRemovable() const
{
    return readBool(Key::Removable);
}

bool FakeStorage::isHotpluggable() const
{
    return readBool(Key::Hotpluggable);
}

// A drive that is also a volume may have a size of its own beside the volume's "size".
qulonglong FakeStorage::size() const
{
    const QVariant own = readOwnValue(Key::DriveOwnSize);
    return own.isValid() ? toULongLong(own) : readULongLong(Key::DriveSize);
}

QDateTime FakeStorage::timeDetected() const
{
    return readDateTime(Key::TimeDetected);
}

QDateTime FakeStorage::timeMediaDetected() const
{
    return readDateTime(Key::TimeMediaDetected);
}

} // namespace Fake
} // namespace Backends
} // namespace Corvane
