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
    static const Name<Drive::Bus> buses[] = {
        {"ide", Drive::Ide},
        {"usb", Drive::Usb},
        {"ieee1394", Drive::Ieee1394},
        {"scsi", Drive::Scsi},
        {"sata", Drive::Sata},
    };
    return readName(QStringLiteral("bus"), buses, Drive::Platform);
}

Drive::DriveType FakeStorage::driveType() const
{
    // No text stands for Xd.
    static const Name<Drive::DriveType> types[] = {
        {"disk", Drive::HardDisk},
        {"cdrom", Drive::CdromDrive},
        {"floppy", Drive::Floppy},
        {"tape", Drive::Tape},
        {"compact_flash", Drive::CompactFlash},
        {"memory_stick", Drive::MemoryStick},
        {"smart_media", Drive::SmartMedia},
        {"sd_mmc", Drive::SdMmc},
    };
    return readName(QStringLiteral("driveType"), types, Drive::HardDisk);
}

bool FakeStorage::isRemovable() const
{
    return readBool(QStringLiteral("isRemovable"));
}

bool FakeStorage::isHotpluggable() const
{
    return readBool(QStringLiteral("isHotpluggable"));
}

qulonglong FakeStorage::size() const
{
    return readULongLong(QStringLiteral("size"));
}

QDateTime FakeStorage::timeDetected() const
{
    return readDateTime(QStringLiteral("timeDetected"));
}

QDateTime FakeStorage::timeMediaDetected() const
{
    return readDateTime(QStringLiteral("timeMediaDetected"));
}

} // namespace Fake
} // namespace Backends
} // namespace Corvane
