// SPDX-License-Identifier: MIT
#include "linuxstoragedrive.h"

#include "linuxsizes.h"
#include "linuxdiskrequests.h"

namespace Corvane {
namespace Backends {
namespace Linux {

using Drive = Corvane::StorageDrive;

// Describes a whole disk from its udev properties, sysfs attributes and the state's own fields,
// looked up anew on each call. Bus and drive type are worked out by trying the most telling
// property first and ending in a default, so both always have an answer.
LinuxStorageDrive::LinuxStorageDrive(LinuxDevice *device)
    : LinuxBlock(device)
{
}

LinuxStorageDrive::~LinuxStorageDrive() = default;

Drive::Bus LinuxStorageDrive::bus() const
{
    const QString bus = record().value("ID_BUS");
    if (bus == QLatin1String("ata"))
        return record().flag("ID_ATA_SATA") ? Drive::Sata : Drive::Ide;
    if (bus == QLatin1String("usb"))
        return Drive::Usb;
    if (bus == QLatin1String("ieee1394"))
        return Drive::Ieee1394;
    if (bus == QLatin1String("scsi"))
        return Drive::Scsi;
    // nvme, mmc and virtio disks name no bus of their own; a disk below a USB device is on USB.
    return record().hotpluggable ? Drive::Usb : Drive::Platform;
}

Drive::DriveType LinuxStorageDrive::driveType() const
{
    static const struct {
        const char *key;
        Drive::DriveType type;
    } flags[] = {
        {"ID_CDROM", Drive::CdromDrive},
        {"ID_DRIVE_FLOPPY", Drive::Floppy},
        {"ID_DRIVE_FLASH_CF", Drive::CompactFlash},
        {"ID_DRIVE_FLASH_MS", Drive::MemoryStick},
        {"ID_DRIVE_FLASH_SM", Drive::SmartMedia},
        {"ID_DRIVE_FLASH_SD", Drive::SdMmc},
        {"ID_DRIVE_FLASH_MMC", Drive::SdMmc},
    };
    for (const auto &entry : flags) {
        if (record().flag(entry.key))
            return entry.type;
    }
    const QString type = record().value("ID_TYPE");
    if (type == QLatin1String("cd"))
        return Drive::CdromDrive;
    if (type == QLatin1String("floppy"))
        return Drive::Floppy;
    if (type == QLatin1String("tape"))
        return Drive::Tape;
    if (record().sysname.startsWith(QLatin1String("mmcblk")))
        return Drive::SdMmc;
    return Drive::HardDisk;
}

bool LinuxStorageDrive::isRemovable() const
{
    // A built-in card reader's block device is the card itself, which the kernel does not
    // mark removable; the disk service's rules tell an SD or Memory Stick card from soldered
    // eMMC (ID_DRIVE_FLASH_MMC).
    const bool card = (record().sysname.startsWith(QLatin1String("mmcblk"))
                       || record().sysname.startsWith(QLatin1String("msblk"))
                       || record().sysname.startsWith(QLatin1String("mspblk")))
            && (record().flag("ID_DRIVE_FLASH_SD") || record().flag("ID_DRIVE_FLASH_MS"));
    return card || record().value("removable").trimmed() == QLatin1String("1");
}

bool LinuxStorageDrive::isHotpluggable() const
{
    return record().hotpluggable;
}

qulonglong LinuxStorageDrive::size() const
{
    return sectorsToBytes(record().value("size"));
}

QDateTime LinuxStorageDrive::timeDetected() const
{
    return record().block.timeDetected;
}

QDateTime LinuxStorageDrive::timeMediaDetected() const
{
    // An invalid date, meaning that the time is not known.
    return QDateTime();
}

bool LinuxStorageDrive::canPowerOff() const
{
    // The disk service knows once it has been asked anything; before that, the drives it
    // powers off are those on a bus that can be unplugged.
    bool known = false;
    const LinuxDiskRequests *requests = disks();
    const bool answer = requests && requests->canPowerOff(record().devnode, &known);
    return known ? answer : record().hotpluggable;
}

bool LinuxStorageDrive::safelyRemove()
{
    LinuxDiskRequests *requests = disks();
    if (!requests || record().devnode.isEmpty() || m_removing)
        return false;
    m_removing = true;
    const QString udi = record().udi;
    Q_EMIT safelyRemoveRequested(udi);
    requests->safelyRemove(*state(), this, [this, udi](const UDisksResult &result) {
        m_removing = false;
        Q_EMIT safelyRemoveDone(result.error,
                                result.error == Corvane::NoError ? QVariant()
                                                                 : QVariant(result.message),
                                udi);
    });
    return true;
}

} // namespace Linux
} // namespace Backends
} // namespace Corvane
