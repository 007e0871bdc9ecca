// SPDX-License-Identifier: MIT
#include "fakestorage.h"

namespace Corvane {
namespace Backends {
namespace Fake {

using Drive = Corvane::StorageDrive;

// The constructor only hands the device on. No property is copied here, so each getter below reads
// its key again when called.
FakeStorage::FakeStorage(FakeDevice *device)
    : FakeBlock(device)
{
}

FakeStorage::~FakeStorage() = default;

Drive::Bus FakeStorage::bus() const
{
    // The property holds a name, and readName() maps it to the enum value.
    return readName<Drive::Bus>(Key::Bus);
}

Drive::DriveType FakeStorage::driveType() const
{
    // No text stands for Xd.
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

qulonglong FakeStorage::size() const
{
    // Drives have a size key constant of their own; FakeVolume reads Key::VolumeSize instead.
    return readULongLong(Key::DriveSize);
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
