// SPDX-License-Identifier: MIT
#include "linuxopticaldisc.h"

#include "linuxsizes.h"

namespace Corvane {
namespace Backends {
namespace Linux {

using Disc = Corvane::OpticalDisc;

// Tells what kind of disc is in the drive, its state, track kinds and capacity, reading the device
// record anew at each call. The static discTypeOf turns the media flags of a bare record into a
// type; discType() feeds it this device's record, and isRewritable() judges by that type alone.
// Blank and appendable come from one state property instead.
LinuxOpticalDisc::LinuxOpticalDisc(LinuxDevice *device)
    : LinuxStorageVolume(device)
{
}

LinuxOpticalDisc::~LinuxOpticalDisc() = default;

Disc::DiscType LinuxOpticalDisc::discTypeOf(const LinuxDeviceRecord &record)
{
    // The most specific type first: a DVD+RW also reads as a DVD.
    static const struct {
        const char *key;
        Disc::DiscType type;
    } types[] = {
        {"ID_CDROM_MEDIA_CD_RW", Disc::CdRewritable},
        {"ID_CDROM_MEDIA_CD_R", Disc::CdRecordable},
        {"ID_CDROM_MEDIA_DVD_PLUS_RW_DL", Disc::DvdPlusRewritableDuallayer},
        {"ID_CDROM_MEDIA_DVD_PLUS_R_DL", Disc::DvdPlusRecordableDuallayer},
        {"ID_CDROM_MEDIA_DVD_PLUS_RW", Disc::DvdPlusRewritable},
        {"ID_CDROM_MEDIA_DVD_PLUS_R", Disc::DvdPlusRecordable},
        {"ID_CDROM_MEDIA_DVD_RAM", Disc::DvdRam},
        {"ID_CDROM_MEDIA_DVD_RW", Disc::DvdRewritable},
        {"ID_CDROM_MEDIA_DVD_R", Disc::DvdRecordable},
        {"ID_CDROM_MEDIA_BD_RE", Disc::BluRayRewritable},
        {"ID_CDROM_MEDIA_BD_R", Disc::BluRayRecordable},
        {"ID_CDROM_MEDIA_HDDVD_RW", Disc::HdDvdRewritable},
        {"ID_CDROM_MEDIA_HDDVD_R", Disc::HdDvdRecordable},
        {"ID_CDROM_MEDIA_DVD", Disc::DvdRom},
        {"ID_CDROM_MEDIA_BD", Disc::BluRayRom},
        {"ID_CDROM_MEDIA_HDDVD", Disc::HdDvdRom},
        {"ID_CDROM_MEDIA_CD", Disc::CdRom},
    };
    // The first flag found decides: a record with both the DVD and the DVD_PLUS_RW flag gives
    // DvdPlusRewritable, because the plain DVD entry stands further down.
    for (const auto &entry : types) {
        if (record.flag(entry.key))
            return entry.type;
    }
    return Disc::UnknownDiscType;
}

Disc::ContentTypes LinuxOpticalDisc::availableContent() const
{
    Disc::ContentTypes content = Disc::NoContent;
    // The two counts are tested separately, so a disc with 10 audio tracks and 1 data track
    // reports Audio and Data together.
    if (readNumber("ID_CDROM_MEDIA_TRACK_COUNT_AUDIO") > 0)
        content |= Disc::Audio;
    if (readNumber("ID_CDROM_MEDIA_TRACK_COUNT_DATA") > 0)
        content |= Disc::Data;
    return content;
}

Disc::DiscType LinuxOpticalDisc::discType() const
{
    return discTypeOf(record());
}

bool LinuxOpticalDisc::isAppendable() const
{
    // The state property holds a single word, so a disc is never both appendable and blank.
    return record().value("ID_CDROM_MEDIA_STATE") == QLatin1String("appendable");
}

bool LinuxOpticalDisc::isBlank() const
{
    return record().value("ID_CDROM_MEDIA_STATE") == QLatin1String("blank");
}

bool LinuxOpticalDisc::isRewritable() const
{
    switch (discType()) {
    case Disc::CdRewritable:
    case Disc::DvdRam:
    case Disc::DvdRewritable:
    case Disc::DvdPlusRewritable:
    case Disc::DvdPlusRewritableDuallayer:
    case Disc::BluRayRewritable:
    case Disc::HdDvdRewritable:
        return true;
    default:
        return false;
    }
}

qulonglong LinuxOpticalDisc::capacity() const
{
    // The size attribute counts sectors, while callers expect bytes.
    return sectorsToBytes(record().value("size"));
}

} // namespace Linux
} // namespace Backends
} // namespace Corvane
