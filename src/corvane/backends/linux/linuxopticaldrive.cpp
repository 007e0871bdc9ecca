// SPDX-License-Identifier: MIT
#include "linuxopticaldrive.h"

#include "linuxdiskrequests.h"

namespace Corvane {
namespace Backends {
namespace Linux {

using Optical = Corvane::OpticalDrive;

// Reports the media a drive handles from its udev flags and carries eject traffic both ways. A
// press of the drive's button arrives through the device state and is passed on as ejectPressed,
// once relayState() has connected it. A call of eject() goes out through the disk requests object,
// and its answer returns later as ejectDone.
LinuxOpticalDrive::LinuxOpticalDrive(LinuxDevice *device)
    : LinuxStorageDrive(device)
{
}

LinuxOpticalDrive::~LinuxOpticalDrive() = default;

void LinuxOpticalDrive::relayState()
{
    // The base class connects its own signals here; leaving this call out would lose them for
    // optical drives.
    LinuxStorageDrive::relayState();
    connect(state(), &LinuxDeviceState::ejectPressed, this, &LinuxOpticalDrive::ejectPressed);
}

Optical::MediumTypes LinuxOpticalDrive::supportedMedia() const
{
    static const struct {
        const char *key;
        Optical::MediumType type;
    } media[] = {
        {"ID_CDROM_CD_R", Optical::Cdr},
        {"ID_CDROM_CD_RW", Optical::Cdrw},
        {"ID_CDROM_DVD", Optical::Dvd},
        {"ID_CDROM_DVD_R", Optical::Dvdr},
        {"ID_CDROM_DVD_RW", Optical::Dvdrw},
        {"ID_CDROM_DVD_RAM", Optical::Dvdram},
        {"ID_CDROM_DVD_PLUS_R", Optical::Dvdplusr},
        {"ID_CDROM_DVD_PLUS_RW", Optical::Dvdplusrw},
        {"ID_CDROM_DVD_PLUS_R_DL", Optical::Dvdplusdl},
        {"ID_CDROM_DVD_PLUS_RW_DL", Optical::Dvdplusdlrw},
        {"ID_CDROM_BD", Optical::Bd},
        {"ID_CDROM_BD_R", Optical::Bdr},
        {"ID_CDROM_BD_RE", Optical::Bdre},
        {"ID_CDROM_HDDVD", Optical::HdDvd},
        {"ID_CDROM_HDDVD_R", Optical::HdDvdr},
        {"ID_CDROM_HDDVD_RW", Optical::HdDvdrw},
    };
    Optical::MediumTypes types = Optical::UnknownMediumType;
    for (const auto &entry : media) {
        // Flags add up, so a writer usually reports several media; with none set the result stays
        // UnknownMediumType.
        if (record().flag(entry.key))
            types |= entry.type;
    }
    return types;
}

int LinuxOpticalDrive::readSpeed() const
{
    return 0;
}

int LinuxOpticalDrive::writeSpeed() const
{
    return 0;
}

QList<int> LinuxOpticalDrive::writeSpeeds() const
{
    return QList<int>();
}

bool LinuxOpticalDrive::eject()
{
    // The disc's file systems are unmounted first; the service's answer comes as ejectDone,
    // once none of them is accessible any more.
    LinuxDiskRequests *requests = disks();
    // On false nothing was started: neither ejectRequested nor ejectDone follows.
    if (!requests || record().devnode.isEmpty())
        return false;
    // Copied now, so that the later answer carries the same udi as the request, whatever the
    // record holds by then.
    const QString udi = record().udi;
    // Emitted before the request is made, so listeners hear of it ahead of any ejectDone.
    Q_EMIT ejectRequested(udi);
    requests->eject(*state(), this, [this, udi](const UDisksResult &result) {
        Q_EMIT ejectDone(result.error,
                         result.error == Corvane::NoError ? QVariant() : QVariant(result.message),
                         udi);
    });
    // True only means that the request was handed over; success or failure is known from
    // ejectDone.
    return true;
}

} // namespace Linux
} // namespace Backends
} // namespace Corvane
